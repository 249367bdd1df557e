#pragma once
// Notifications: observers by block (a token removes them) or by observer object
// (held weakly, removed by identity). Posting delivers synchronously on the posting
// thread, unless a block observer asked for a queue.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DispatchQueue;

using NotificationName = std::string;

inline const NotificationName UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline const NotificationName UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline const NotificationName UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline const NotificationName UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline const NotificationName UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

struct Notification {
    NotificationName name;
    // The sender; observers registered for a particular object compare its address.
    std::shared_ptr<void> object;
    std::map<std::string, std::any> userInfo;
};

// Returned by the block form of addObserver; pass it to removeObserver.
class NotificationObserverToken {
public:
    virtual ~NotificationObserverToken() = default;
};

class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // Block form: the block is kept until the token is removed. A null queue delivers
    // on the posting thread; otherwise the block is handed to the queue.
    std::shared_ptr<NotificationObserverToken> addObserver(const NotificationName& name, const void* object,
                                                           std::shared_ptr<DispatchQueue> queue, Callback block);

    // Selector form: the observer is held weakly and forgotten once it is destroyed.
    // An empty name observes every notification; a null object any sender.
    void addObserver(const std::weak_ptr<void>& observer, Callback callback, const NotificationName& name,
                     const void* object = nullptr);

    // Removes every registration of the observer (or the token's block).
    void removeObserver(const void* observer);
    void removeObserver(const std::shared_ptr<NotificationObserverToken>& token) { removeObserver(token.get()); }
    void removeObserver(const void* observer, const NotificationName& name, const void* object = nullptr);

    void post(const Notification& notification);
    void post(const NotificationName& name, std::shared_ptr<void> object = nullptr,
              std::map<std::string, std::any> userInfo = {});

private:
    struct Registration;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Registration>> registrations_;
};
