#pragma once
// Network-reachability monitor. Any non-loopback interface that is up and has an
// address counts as a Wi-Fi connection (a desktop has no cellular link). While its
// notifier runs, the monitor re-reads the interfaces on the run loop's clock and calls
// whenReachable / whenUnreachable on its notification queue when the answer changes,
// then posts ReachabilityChangedNotification (object: the monitor) there.

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

inline const NotificationName ReachabilityChangedNotification = "ReachabilityChangedNotification";

class Reachability : public std::enable_shared_from_this<Reachability> {
public:
    enum class Connection { unavailable, wifi, cellular };
    using Callback = std::function<void(Reachability&)>;

    // Seconds between two reads of the interfaces while the notifier runs.
    static constexpr double pollInterval = 2.0;

    // Null (with the reason in *error) when the monitor cannot be made.
    static std::shared_ptr<Reachability> make(DispatchQoS queueQoS = DispatchQoS::defaultQoS,
                                              std::shared_ptr<DispatchQueue> targetQueue = nullptr,
                                              std::shared_ptr<DispatchQueue> notificationQueue = nullptr,
                                              std::string* error = nullptr);
    ~Reachability();

    Callback whenReachable;
    Callback whenUnreachable;

    // Reports the current state once, then every change. False (with the reason) when it cannot start.
    bool startNotifier(std::string* error = nullptr);
    void stopNotifier();
    bool isNotifierRunning() const;

    // Read synchronously from the interfaces (or the forced state).
    Connection connection() const;
    static const char* description(Connection connection);

    // Tests pin the answer of every monitor; none goes back to the real interfaces.
    // Running notifiers hear of the change at once.
    static void forceConnection(std::optional<Connection> connection);

    Reachability(DispatchQoS queueQoS, std::shared_ptr<DispatchQueue> notificationQueue);

private:
    void poll();
    void scheduleNextPoll();
    void report(Connection connection);

    DispatchQoS queueQoS_;
    std::shared_ptr<DispatchQueue> notificationQueue_;
    mutable std::mutex mutex_;
    bool running_ = false;
    std::optional<Connection> lastReported_;
    std::uint64_t timer_ = 0;
};
