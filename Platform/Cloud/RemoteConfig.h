#pragma once
// A small remote-configuration client: a key-value set that starts from a defaults
// property list and is replaced by a JSON object fetched from the address of the
// service configuration, once activated.

#include "Platform/Foundation/PropertyList.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

enum class RemoteConfigFetchStatus { noFetchYet, success, failure, throttled };

struct RemoteConfigError {
    std::string localizedDescription;
};

class RemoteConfigValue {
public:
    explicit RemoteConfigValue(std::optional<PropertyList::Value> value = std::nullopt);
    std::string stringValue() const;
    double numberValue() const;
    bool boolValue() const;
    // The number as the platform prints it: "5", "0.25".
    std::string numberDescription() const;

private:
    std::optional<PropertyList::Value> value_;
};

class RemoteConfig : public std::enable_shared_from_this<RemoteConfig> {
public:
    using FetchCompletion = std::function<void(RemoteConfigFetchStatus, const std::optional<RemoteConfigError>&)>;

    static std::shared_ptr<RemoteConfig> remoteConfig();
    static void resetForTesting();

    // Defaults from the bundle's property list "<name>.plist"; a missing list installs nothing.
    void setDefaults(const std::string& plistName);
    void setDefaults(const PropertyList::Dictionary& defaults);

    // Fetches unless the last successful fetch is younger than the expiration (seconds),
    // in which case the completion reports success at once. The completion runs on the main queue.
    void fetch(double expirationDuration, FetchCompletion completion);
    // The fetched set becomes the active one; false when nothing new was fetched.
    bool activate();

    // Keys of the active set and the defaults.
    std::set<std::string> allKeys(const std::string& prefix = "") const;
    RemoteConfigValue configValue(const std::string& key) const;

    RemoteConfigFetchStatus lastFetchStatus() const;

private:
    mutable std::mutex mutex_;
    PropertyList::Dictionary defaults_;
    PropertyList::Dictionary active_;
    std::optional<PropertyList::Dictionary> fetched_;
    RemoteConfigFetchStatus lastStatus_ = RemoteConfigFetchStatus::noFetchYet;
    std::optional<double> lastSuccess_;
};

// A fetched configuration: a JSON object; none for anything else.
std::optional<PropertyList::Dictionary> parseRemoteConfigDocument(const Data& body);
