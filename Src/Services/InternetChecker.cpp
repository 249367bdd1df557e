/*
 * Answers connection queries from one reachability monitor, which is created and started on first
 * use.
 */
#include "Src/Services/InternetChecker.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Reachability/Reachability.h"

InternetChecker& InternetChecker::shared() {
    static InternetChecker instance;
    return instance;
}

InternetChecker::InternetChecker() {
    std::string error;
    reachability_ = Reachability::make(DispatchQoS::defaultQoS, nullptr, DispatchQueue::main(), &error);
    if (!reachability_) fatalError("Cannot create the reachability monitor: " + error);
    // A failed start is only logged: the object still exists, and isConnected goes on asking the
    // same monitor.
    if (!reachability_->startNotifier()) Log::print("Unable to start notifier");
}

bool InternetChecker::isConnected() const {
    return reachability_->connection() != Reachability::Connection::unavailable;
}
