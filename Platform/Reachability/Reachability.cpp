/*
 * Polls the network interfaces on the main run loop and reports changes. Starting polls at once;
 * each poll compares its answer with the last one, hands a change to the notification queue and
 * schedules the next poll, until stopping clears the running flag. One lock per monitor guards its
 * flag, timer and last answer; another, shared by all monitors, guards the forced answer and the
 * list of running ones. Neither is held while the other is taken.
 */
#include "Platform/Reachability/Reachability.h"

#include "Platform/Dispatch/RunLoop.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <vector>

namespace {

std::mutex registryMutex;
std::optional<Reachability::Connection> forcedConnection;
// Weak, so that being listed keeps no monitor alive.
std::vector<std::weak_ptr<Reachability>> runningMonitors;

Reachability::Connection readInterfaces() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return Reachability::Connection::unavailable;
    bool connected = false;
    for (ifaddrs* item = list; item != nullptr && !connected; item = item->ifa_next) {
        // An entry can come without an address, and then there is no family to read.
        if (item->ifa_addr == nullptr) continue;
        const int family = item->ifa_addr->sa_family;
        const unsigned flags = item->ifa_flags;
        connected = (family == AF_INET || family == AF_INET6) && (flags & IFF_UP) && (flags & IFF_RUNNING) &&
                    !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return connected ? Reachability::Connection::wifi : Reachability::Connection::unavailable;
}

}  // namespace

std::shared_ptr<Reachability> Reachability::make(DispatchQoS queueQoS, std::shared_ptr<DispatchQueue> targetQueue,
                                                 std::shared_ptr<DispatchQueue> notificationQueue, std::string* error) {
    (void)targetQueue;  // the interfaces are read on the run loop; no queue of our own is needed
    if (!notificationQueue) notificationQueue = DispatchQueue::main();
    if (!notificationQueue) {
        if (error != nullptr) *error = "no queue for notifications";
        return nullptr;
    }
    return std::make_shared<Reachability>(queueQoS, std::move(notificationQueue));
}

// A shared_ptr must own the monitor: otherwise weak_from_this() is empty, and the timer and
// reports below find no monitor to act on.
Reachability::Reachability(DispatchQoS queueQoS, std::shared_ptr<DispatchQueue> notificationQueue)
    : queueQoS_(queueQoS), notificationQueue_(std::move(notificationQueue)) {}

// The pending timer holds only a weak reference, so it doesn't delay destruction and has to be
// cancelled here.
Reachability::~Reachability() {
    if (timer_ != 0) RunLoop::main().cancel(timer_);
}

Reachability::Connection Reachability::connection() const {
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        if (forcedConnection) return *forcedConnection;
    }
    return readInterfaces();
}

const char* Reachability::description(Connection connection) {
    switch (connection) {
        case Connection::wifi: return "WiFi";
        case Connection::cellular: return "Cellular";
        case Connection::unavailable: break;
    }
    return "No Connection";
}

bool Reachability::startNotifier(std::string* error) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_) return true;
        running_ = true;
        // Forgetting the last answer makes a restarted monitor report again, even if nothing
        // changed while it was stopped.
        lastReported_.reset();
    }
    (void)error;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        runningMonitors.push_back(weak_from_this());
    }
    // Called with both locks released, since poll() takes each of them and a std::mutex can't be
    // locked twice by one thread.
    poll();
    return true;
}

void Reachability::stopNotifier() {
    std::uint64_t timer = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
        std::swap(timer, timer_);
    }
    if (timer != 0) RunLoop::main().cancel(timer);
    std::lock_guard<std::mutex> lock(registryMutex);
    runningMonitors.erase(std::remove_if(runningMonitors.begin(), runningMonitors.end(),
                                         [this](const std::weak_ptr<Reachability>& item) {
                                             auto monitor = item.lock();
                                             // Entries whose monitor has been destroyed are swept
                                             // out along with this one.
                                             return !monitor || monitor.get() == this;
                                         }),
                          runningMonitors.end());
}

bool Reachability::isNotifierRunning() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

void Reachability::poll() {
    const Connection current = connection();
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stopping ends the chain here: no report and no further timer.
        if (!running_) return;
        // An empty lastReported_ differs from every answer, so the first poll reports. Answers of
        // wifi, wifi, unavailable give two reports, for the first and the third.
        changed = lastReported_ != current;
        lastReported_ = current;
    }
    if (changed) report(current);
    scheduleNextPoll();
}

void Reachability::scheduleNextPoll() {
    std::weak_ptr<Reachability> weak = weak_from_this();
    std::lock_guard<std::mutex> lock(mutex_);
    // forceConnection() can poll while a timer is pending; cancelling that one keeps a single
    // chain of polls. Zero means no timer.
    if (timer_ != 0) RunLoop::main().cancel(timer_);
    timer_ = RunLoop::main().schedule(pollInterval, [weak] {
        if (auto self = weak.lock()) {
            {
                std::lock_guard<std::mutex> lock(self->mutex_);
                // This timer has fired, so its number is dropped before the next poll could cancel
                // it.
                self->timer_ = 0;
            }
            self->poll();
        }
    });
}

void Reachability::report(Connection connection) {
    std::weak_ptr<Reachability> weak = weak_from_this();
    notificationQueue_->async([weak, connection] {
        auto self = weak.lock();
        // The monitor may have been stopped or destroyed after the block was queued, so both are
        // checked again on delivery.
        if (!self || !self->isNotifierRunning()) return;
        const Callback& callback = connection == Connection::unavailable ? self->whenUnreachable : self->whenReachable;
        if (callback) callback(*self);
        NotificationCenter::defaultCenter().post(ReachabilityChangedNotification, self);
    });
}

void Reachability::forceConnection(std::optional<Connection> connection) {
    // The monitors are collected under the lock but polled after it is released, because poll()
    // reaches connection(), which takes the same lock. The strong references keep them alive in
    // between.
    std::vector<std::shared_ptr<Reachability>> monitors;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        forcedConnection = connection;
        for (auto& item : runningMonitors)
            if (auto monitor = item.lock()) monitors.push_back(monitor);
    }
    for (auto& monitor : monitors) monitor->poll();
}
