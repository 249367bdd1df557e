#pragma once
// Keeps the remote configuration current: installs its defaults, fetches and activates a
// fresh set at every scene connection, and tells weakly held observers the outcome on
// the main queue.

#include <functional>
#include <memory>
#include <vector>

struct Notification;
class RemoteConfig;

class RemoteConfigManagerNotificationObserver {
public:
    virtual ~RemoteConfigManagerNotificationObserver() = default;
    virtual void updateForRemoteConfig(bool isSucceed, const Notification* notification) = 0;
};

class RemoteConfigObserverHolder {
public:
    std::weak_ptr<RemoteConfigManagerNotificationObserver> observer;
};

class RemoteConfigManager {
public:
    static RemoteConfigManager& shared();

    void setup();
    void fetch(std::function<void(bool)> completion);
    void addObserver(const std::shared_ptr<RemoteConfigManagerNotificationObserver>& observer);

    const std::vector<std::shared_ptr<RemoteConfigObserverHolder>>& arrayOfObserverHolders() const {
        return arrayOfObserverHolders_;
    }
    // Drops the client and the observers (tests).
    void resetForTesting();

private:
    std::shared_ptr<RemoteConfig> remoteConfig();
    void notifyObservers(bool isSucceed, const Notification* notification);

    std::vector<std::shared_ptr<RemoteConfigObserverHolder>> arrayOfObserverHolders_;
    std::shared_ptr<RemoteConfig> remoteConfig_;
};
