#pragma once
// The one persistent string of the review card: whether the user answered it.

#include <string>

class BrellumDefaults {
public:
    static BrellumDefaults& shared();

    // The stored string; empty when nothing is stored.
    std::string value() const;
    void setValue(const std::string& value);

    const std::string key = "alreadyAskedForReview";

private:
    BrellumDefaults();
};
