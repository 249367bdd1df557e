#include "Src/Shell/BrellumDefaults.h"

#include "Platform/Foundation/UserDefaults.h"

BrellumDefaults::BrellumDefaults() = default;

BrellumDefaults& BrellumDefaults::shared() {
    static BrellumDefaults instance;
    return instance;
}

// The store is looked up at each use: tests reload the defaults between launches.
std::string BrellumDefaults::value() const { return UserDefaults::standard()->stringForKey(key).value_or(""); }

void BrellumDefaults::setValue(const std::string& value) { UserDefaults::standard()->set(value, key); }
