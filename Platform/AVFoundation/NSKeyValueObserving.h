#pragma once
// Key-value observation as the player items offer it: an observer registers for a key path
// with a context and hears of each change; the context tells its registrations apart.

#include <any>
#include <map>
#include <string>

using NSKeyValueChange = std::map<std::string, std::any>;

enum NSKeyValueObservingOptions : unsigned {
    NSKeyValueObservingOptionNone = 0,
    NSKeyValueObservingOptionNew = 1u << 0,
    NSKeyValueObservingOptionOld = 1u << 1,
    NSKeyValueObservingOptionInitial = 1u << 2,
};

class NSKeyValueObserving {
public:
    virtual ~NSKeyValueObserving() = default;
    virtual void observeValueForKeyPath(const std::string& /*keyPath*/, const void* /*object*/,
                                        const NSKeyValueChange& /*change*/, void* /*context*/) {}
};
