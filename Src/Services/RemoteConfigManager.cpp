/*
 * Fetches configuration through a client created on first use, activates it on success, and
 * reports the outcome to the caller and to weakly held observers. Activation comes before both
 * reports, so they can read the new values. The observer list has no lock and belongs to the main
 * queue.
 */
#include "Src/Services/RemoteConfigManager.h"

#include "Platform/Cloud/RemoteConfig.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Log.h"

RemoteConfigManager& RemoteConfigManager::shared() {
    static RemoteConfigManager instance;
    return instance;
}

std::shared_ptr<RemoteConfig> RemoteConfigManager::remoteConfig() {
    if (!remoteConfig_) {
        auto client = RemoteConfig::remoteConfig();
        // Defaults are installed before the client is kept, so each client handed out by this
        // method already has them.
        client->setDefaults("RemoteConfigDefaults");
        remoteConfig_ = client;
    }
    return remoteConfig_;
}

void RemoteConfigManager::setup() { remoteConfig(); }

void RemoteConfigManager::fetch(std::function<void(bool)> completion) {
    auto client = remoteConfig();
    // The callback shares ownership of the client, which stays alive even if resetForTesting drops
    // the member during a fetch.
    client->fetch(0, [this, client, completion](RemoteConfigFetchStatus status,
                                                const std::optional<RemoteConfigError>& error) {
        // The client answers on the main queue, where the observer list lives.
        bool succeeded = status == RemoteConfigFetchStatus::success;
        if (succeeded) {
            Log::print("Config fetched!");
            client->activate();
        } else {
            Log::print("Config not fetched");
            Log::print("Error " + (error ? error->localizedDescription : std::string()));
        }
        // Observers hear of failures too. Their calls are queued on the main queue, so the
        // completion below runs before them.
        notifyObservers(succeeded, nullptr);
        for (const auto& key : client->allKeys())
            Log::print("RemoteConfig Key: " + key + ", Value: " + client->configValue(key).numberDescription());
        if (completion) completion(succeeded);
    });
}

void RemoteConfigManager::notifyObservers(bool isSucceed, const Notification* notification) {
    const auto holders = arrayOfObserverHolders_;
    for (const auto& holder : holders) {
        // The notification is captured as a bare pointer and must outlive the queued call; fetch
        // passes null. An observer gone by delivery time is skipped.
        DispatchQueue::main()->async([holder, isSucceed, notification] {
            if (auto observer = holder->observer.lock()) observer->updateForRemoteConfig(isSucceed, notification);
        });
    }
}

void RemoteConfigManager::addObserver(const std::shared_ptr<RemoteConfigManagerNotificationObserver>& observer) {
    std::vector<std::shared_ptr<RemoteConfigObserverHolder>> kept;
    // Expired holders are removed only here. Duplicates are not checked, so an observer added
    // twice is told twice.
    for (const auto& holder : arrayOfObserverHolders_)
        if (!holder->observer.expired()) kept.push_back(holder);
    arrayOfObserverHolders_ = std::move(kept);
    auto holder = std::make_shared<RemoteConfigObserverHolder>();
    holder->observer = observer;
    arrayOfObserverHolders_.push_back(holder);
    Log::print("RemoteConfigManager Hold: observer: " + std::to_string(arrayOfObserverHolders_.size()) +
               " weak RemoteConfigManagerNotificationObserver");
}

void RemoteConfigManager::resetForTesting() {
    arrayOfObserverHolders_.clear();
    remoteConfig_.reset();
}
