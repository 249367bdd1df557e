/*
 * Builds a monitor, attaches its two handlers and starts it, handing it to the caller only if it
 * started.
 */
#include "Src/Services/ContentReachability.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Reachability/Reachability.h"

std::shared_ptr<Reachability> startContentReachability(std::function<void()> reload) {
    auto monitor = Reachability::make(DispatchQoS::defaultQoS, nullptr, DispatchQueue::main());
    if (!monitor) fatalError("The network monitor could not be made");
    // The handlers are attached before the start, so the first report already finds them. The
    // closure keeps its own copy of reload, which must stay callable as long as the monitor lives.
    monitor->whenReachable = [reload](Reachability& reachability) {
        Log::print(reachability.connection() == Reachability::Connection::wifi ? "Reachable via WiFi"
                                                                               : "Reachable via Cellular");
        reload();
    };
    monitor->whenUnreachable = [](Reachability&) { Log::print("Not reachable"); };
    if (!monitor->startNotifier()) {
        Log::print("Unable to start notifier");
        return nullptr;
    }
    return monitor;
}
