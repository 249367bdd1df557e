#pragma once
// Answers whether a network connection is available, from one reachability monitor
// that lives for the whole process.

#include <memory>

class Reachability;

class InternetChecker {
public:
    static InternetChecker& shared();
    bool isConnected() const;

    InternetChecker();

private:
    std::shared_ptr<Reachability> reachability_;
};
