#pragma once
// Per-suite user defaults kept as property-list files under the application home
// (Library/Preferences/<suite>.plist), written through at every change; thread-safe.

#include "Platform/Foundation/PropertyList.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class UserDefaults {
public:
    static std::shared_ptr<UserDefaults> standard();
    // The named suite; null for a name that cannot be a file name.
    static std::shared_ptr<UserDefaults> suite(const std::string& name);

    // Forgets every loaded suite, so that the next access reads the files again,
    // as a new launch of the application would.
    static void resetForTesting();

    const std::string& suiteName() const { return name_; }

    // Missing keys read as false, 0, 0.0 or absent; numbers and texts convert as on the platform.
    bool boolForKey(const std::string& key) const;
    std::int64_t integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<Data> dataForKey(const std::string& key) const;
    std::optional<PropertyList::Value> objectForKey(const std::string& key) const;

    void set(bool value, const std::string& key);
    void set(int value, const std::string& key);
    void set(std::int64_t value, const std::string& key);
    void set(double value, const std::string& key);
    void set(const char* value, const std::string& key);
    void set(const std::string& value, const std::string& key);
    void set(const Data& value, const std::string& key);
    void set(const PropertyList::Value& value, const std::string& key);
    void removeObject(const std::string& key);

    // Values returned for keys that were never set; not stored.
    void registerDefaults(const PropertyList::Dictionary& defaults);
    PropertyList::Dictionary dictionaryRepresentation() const;

    // Writes the suite's file; every change already did, so this only reports the outcome.
    bool synchronize();

    UserDefaults(std::string name, std::string path);

private:
    const PropertyList::Value* lookupLocked(const std::string& key) const;
    bool writeLocked();

    std::string name_;
    std::string path_;
    mutable std::mutex mutex_;
    PropertyList::Dictionary values_;
    PropertyList::Dictionary registered_;
};
