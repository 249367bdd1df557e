/*
 * Serves configuration values from two visible layers, active over defaults, with a third one
 * waiting behind them. A fetch fills only the waiting layer; activate moves it into the active
 * one, so new values stay unseen until then. The instance's mutex guards the layers and the fetch
 * state, and completions run outside it. The shared instance is made on first use, after the cloud
 * services were configured.
 */
#include "Platform/Cloud/RemoteConfig.h"

#include "Platform/Cloud/CloudFetch.h"
#include "Platform/Cloud/CloudServices.h"
#include "Platform/Cloud/Database.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Bundle.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
std::mutex sharedMutex;
std::shared_ptr<RemoteConfig> sharedConfig;
}  // namespace

RemoteConfigValue::RemoteConfigValue(std::optional<PropertyList::Value> value) : value_(std::move(value)) {}

// Integers and reals share one format; arrays and dictionaries read as empty text.
std::string RemoteConfigValue::stringValue() const {
    if (!value_) return "";
    if (const auto* text = value_->string()) return *text;
    if (const auto* flag = value_->boolean()) return *flag ? "true" : "false";
    if (value_->integer() || value_->real()) return numberDescription();
    return "";
}

double RemoteConfigValue::numberValue() const {
    if (!value_) return 0;
    if (const auto* number = value_->integer()) return static_cast<double>(*number);
    if (const auto* number = value_->real()) return *number;
    if (const auto* flag = value_->boolean()) return *flag ? 1 : 0;
    if (const auto* text = value_->string()) {
        char* end = nullptr;
        const double number = std::strtod(text->c_str(), &end);
        // A leading number is enough: "12abc" gives 12. "abc" consumes nothing and gives 0, and so
        // does "inf", which parses but is not finite.
        return end != text->c_str() && std::isfinite(number) ? number : 0;
    }
    return 0;
}

bool RemoteConfigValue::boolValue() const {
    if (!value_) return false;
    if (const auto* flag = value_->boolean()) return *flag;
    // Only these four spellings are true, so the text "2" is false although the number 2 is true.
    if (const auto* text = value_->string()) return *text == "true" || *text == "1" || *text == "YES" || *text == "yes";
    return numberValue() != 0;
}

std::string RemoteConfigValue::numberDescription() const {
    const double number = numberValue();
    // Whole numbers print without a fraction, 3.0 as "3", while 0.5 goes on to the general format.
    // The bound keeps the cast within the range of long long.
    if (std::floor(number) == number && std::fabs(number) < 1e15) return std::to_string(static_cast<long long>(number));
    char text[32];
    std::snprintf(text, sizeof(text), "%.15g", number);
    return text;
}

std::shared_ptr<RemoteConfig> RemoteConfig::remoteConfig() {
    std::lock_guard<std::mutex> lock(sharedMutex);
    if (!sharedConfig) {
        CloudServices::options();  // stops when the services were not configured
        sharedConfig = std::make_shared<RemoteConfig>();
    }
    return sharedConfig;
}

void RemoteConfig::resetForTesting() {
    std::lock_guard<std::mutex> lock(sharedMutex);
    // Holders of the old instance keep it alive; the next remoteConfig() makes a new one without
    // defaults or fetched values.
    sharedConfig.reset();
}

void RemoteConfig::setDefaults(const std::string& plistName) {
    auto path = Bundle::main().pathForResource(plistName, "plist");
    // A missing or unusable file leaves the earlier defaults in place.
    if (!path) return;
    auto value = PropertyList::readFile(*path);
    if (value && value->dictionary()) setDefaults(*value->dictionary());
}

void RemoteConfig::setDefaults(const PropertyList::Dictionary& defaults) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces the whole set; keys of earlier defaults are not merged in.
    defaults_ = defaults;
}

void RemoteConfig::fetch(double expirationDuration, FetchCompletion completion) {
    // The early exits call this while holding mutex_. Posting the completion instead of calling it
    // keeps it from running under the lock, where a call to configValue would deadlock.
    auto report = [completion](RemoteConfigFetchStatus status, std::optional<RemoteConfigError> error) {
        DispatchQueue::main()->async([completion, status, error] {
            if (completion) completion(status, error);
        });
    };
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // With a success at time 100 and a duration of 60, a fetch at 130 reports success without
        // reading anything, and one at 170 reads again. A duration of 0 or less forces a read.
        if (lastSuccess_ && expirationDuration > 0 && RunLoop::main().now() - *lastSuccess_ < expirationDuration)
            return report(RemoteConfigFetchStatus::success, std::nullopt);
    }
    const auto address = CloudServices::options().remoteConfigURL;
    if (!address) {
        std::lock_guard<std::mutex> lock(mutex_);
        lastStatus_ = RemoteConfigFetchStatus::failure;
        return report(lastStatus_, RemoteConfigError{"no remote configuration address is configured"});
    }
    // Keeps the object alive until the answer comes, even if the shared instance is reset
    // meanwhile. It requires that a shared_ptr owns this object.
    auto self = shared_from_this();
    fetchDocument(*address, [self, completion](std::optional<Data> body, std::string error) {
        std::optional<PropertyList::Dictionary> document;
        if (body) document = parseRemoteConfigDocument(*body);
        if (body && !document) error = "the remote configuration is not a JSON object";
        RemoteConfigFetchStatus status = RemoteConfigFetchStatus::failure;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            // A failure changes only the status: an earlier document still waiting can be
            // activated, and the time of the last success stands.
            if (document) {
                self->fetched_ = std::move(*document);
                self->lastSuccess_ = RunLoop::main().now();
                status = RemoteConfigFetchStatus::success;
            }
            self->lastStatus_ = status;
        }
        // The lock is released by now, so the completion may call activate or configValue
        // directly.
        std::optional<RemoteConfigError> failure;
        if (status != RemoteConfigFetchStatus::success) failure = RemoteConfigError{error};
        if (completion) completion(status, failure);  // fetchDocument already answers on the main queue
    });
}

std::optional<PropertyList::Dictionary> parseRemoteConfigDocument(const Data& body) {
    auto document = parseDatabaseDocument(body.toString(), "");
    // Valid JSON with an array or a plain value at the top is refused as well.
    if (!document || document->dictionary() == nullptr) return std::nullopt;
    return std::move(*document->dictionary());
}

bool RemoteConfig::activate() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!fetched_) return false;
    // The new document replaces the active one entirely, so a key it lacks falls back to its
    // default.
    active_ = std::move(*fetched_);
    // A moved-from optional still counts as filled; without the reset a second activate would
    // install the emptied dictionary.
    fetched_.reset();
    return true;
}

std::set<std::string> RemoteConfig::allKeys(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::set<std::string> keys;
    // A key present in both layers is listed once, and an empty prefix matches every key.
    for (const auto* set : {&defaults_, &active_})
        for (const auto& entry : *set)
            if (entry.first.compare(0, prefix.size(), prefix) == 0) keys.insert(entry.first);
    return keys;
}

RemoteConfigValue RemoteConfig::configValue(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = active_.find(key);
    if (found != active_.end()) return RemoteConfigValue(found->second);
    found = defaults_.find(key);
    if (found != defaults_.end()) return RemoteConfigValue(found->second);
    // An unknown key gives a value that reads as empty text, 0 and false.
    return RemoteConfigValue();
}

RemoteConfigFetchStatus RemoteConfig::lastFetchStatus() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A fetch answered from a recent success does not touch this status.
    return lastStatus_;
}
