/*
 * Keeps a list of registrations under a mutex and delivers each posted notification to those that
 * match its name and sender. Both addObserver forms append to the list; removeObserver takes
 * entries out, and so does post when a weakly held observer has expired. Posting collects the
 * matching entries under the lock and calls them after releasing it, so a callback may add, remove
 * or post without deadlock. An atomic flag in each entry carries a removal to deliveries already
 * under way.
 */
#include "Platform/Foundation/NotificationCenter.h"

#include "Platform/Dispatch/DispatchQueue.h"

#include <algorithm>
#include <atomic>

// Doubles as the token that the block form returns, so the token's address is the identity
// removeObserver compares.
struct NotificationCenter::Registration : NotificationObserverToken {
    const void* identity = nullptr;  // the observer, or the token itself
    std::weak_ptr<void> observer;    // empty for block registrations
    bool weaklyHeld = false;
    NotificationName name;
    // Only compared by address; it does not keep the sender alive.
    const void* object = nullptr;
    std::shared_ptr<DispatchQueue> queue;
    Callback callback;
    // Atomic because post and queued blocks read it without the mutex, possibly on another thread.
    std::atomic<bool> active{true};

    bool matches(const Notification& notification) const {
        return (name.empty() || name == notification.name) &&
               (object == nullptr || object == notification.object.get());
    }
};

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* center = new NotificationCenter();  // lives to the end of the process
    return *center;
}

std::shared_ptr<NotificationObserverToken> NotificationCenter::addObserver(const NotificationName& name,
                                                                           const void* object,
                                                                           std::shared_ptr<DispatchQueue> queue,
                                                                           Callback block) {
    auto registration = std::make_shared<Registration>();
    registration->identity = registration.get();
    registration->name = name;
    registration->object = object;
    registration->queue = std::move(queue);
    registration->callback = std::move(block);
    std::lock_guard<std::mutex> lock(mutex_);
    registrations_.push_back(registration);
    return registration;
}

void NotificationCenter::addObserver(const std::weak_ptr<void>& observer, Callback callback,
                                     const NotificationName& name, const void* object) {
    // Locked to learn the address used as identity; an observer that is already gone registers
    // nothing.
    auto strong = observer.lock();
    if (!strong) return;
    auto registration = std::make_shared<Registration>();
    registration->identity = strong.get();
    registration->observer = observer;
    registration->weaklyHeld = true;
    registration->name = name;
    registration->object = object;
    registration->callback = std::move(callback);
    std::lock_guard<std::mutex> lock(mutex_);
    registrations_.push_back(registration);
}

void NotificationCenter::removeObserver(const void* observer) {
    // The empty name and null object act as wildcards here.
    removeObserver(observer, NotificationName(), nullptr);
}

void NotificationCenter::removeObserver(const void* observer, const NotificationName& name, const void* object) {
    // Declared before the lock and so destroyed after it: freeing a callback may run destructors
    // that call back into this center.
    std::vector<std::shared_ptr<Registration>> removed;  // released outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    auto drop = [&](const std::shared_ptr<Registration>& registration) {
        bool match = registration->identity == observer && (name.empty() || registration->name == name) &&
                     (object == nullptr || registration->object == object);
        if (!match) return false;
        // A post that has already collected this entry sees the flag and skips it.
        registration->active = false;
        removed.push_back(registration);
        return true;
    };
    registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(), drop), registrations_.end());
}

void NotificationCenter::post(const NotificationName& name, std::shared_ptr<void> object,
                              std::map<std::string, std::any> userInfo) {
    post(Notification{name, std::move(object), std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<std::shared_ptr<Registration>> matching;
    std::vector<std::shared_ptr<Registration>> expired;  // released outside the lock
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::shared_ptr<Registration>> kept;
        for (auto& registration : registrations_) {
            // Observers that went away are forgotten here, as the platform does.
            if (registration->weaklyHeld && registration->observer.expired()) {
                expired.push_back(std::move(registration));
                continue;
            }
            if (registration->matches(notification)) matching.push_back(registration);
            kept.push_back(std::move(registration));
        }
        // The old vector now holds only moved-from pointers, so freeing it under the lock runs no
        // observer code.
        registrations_.swap(kept);
    }
    for (const auto& registration : matching) {
        // An observer removed by an earlier one in this post hears nothing more.
        if (!registration->active) continue;
        if (registration->weaklyHeld) {
            // The strong reference keeps the observer alive until its callback returns, even if
            // its last other owner lets go meanwhile.
            auto alive = registration->observer.lock();
            if (!alive) continue;
            registration->callback(notification);
        } else if (registration->queue) {
            // The block may run after post has returned, so it holds its own copy of the
            // notification, and it reads the flag again to honour a removal made while it waited.
            registration->queue->async([registration, notification] {
                if (registration->active) registration->callback(notification);
            });
        } else {
            registration->callback(notification);
        }
    }
}
