#pragma once
// Internal to UIKit: a thread-safe table of factories by name. Classes, scenes and nibs
// register during static initialisation; lookups happen later on the main thread.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

template <typename Factory>
class UIFactoryRegistry {
public:
    // False when the name was taken already (the first registration stays).
    bool add(const std::string& name, Factory factory) {
        std::lock_guard<std::mutex> lock(mutex_);
        return factories_.emplace(name, std::move(factory)).second;
    }

    bool contains(const std::string& name) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return factories_.count(name) != 0;
    }

    std::optional<Factory> find(const std::string& name) const {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = factories_.find(name);
        if (found == factories_.end()) return std::nullopt;
        return found->second;
    }

    std::vector<std::string> names() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> all;
        for (const auto& entry : factories_) all.push_back(entry.first);
        return all;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, Factory> factories_;
};
