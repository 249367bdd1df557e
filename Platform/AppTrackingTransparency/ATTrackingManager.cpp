/*
 * Keeps a process-wide request count, a preset answer and an optional observer. A request raises
 * the count, runs the observer and then the completion, on the calling thread before it returns.
 */
#include "Platform/AppTrackingTransparency/ATTrackingManager.h"


#include <atomic>
#include <mutex>

namespace {
std::atomic<int> requests{0};
std::atomic<ATTrackingManagerAuthorizationStatus> answer{ATTrackingManagerAuthorizationStatus::notDetermined};
std::mutex observerMutex;
std::function<void()> requestObserver;
}  // namespace

ATTrackingManagerAuthorizationStatus ATTrackingManager::trackingAuthorizationStatus() { return answer.load(); }

void ATTrackingManager::requestTrackingAuthorization(const Completion& completion) {
    ++requests;
    std::function<void()> observer;
    {
        std::lock_guard<std::mutex> lock(observerMutex);
        // Copied under the lock but called outside it, so an observer can itself call
        // setRequestObserver without deadlocking.
        observer = requestObserver;
    }
    if (observer) observer();
    // Loaded after the observer ran, so an answer set by the observer is the one delivered.
    if (completion) completion(answer.load());
}

int ATTrackingManager::requestCount() { return requests.load(); }

void ATTrackingManager::setAnswer(ATTrackingManagerAuthorizationStatus status) { answer = status; }

void ATTrackingManager::setRequestObserver(std::function<void()> observer) {
    std::lock_guard<std::mutex> lock(observerMutex);
    requestObserver = std::move(observer);
}

void ATTrackingManager::resetForTesting() {
    setRequestObserver(nullptr);
    requests = 0;
    answer = ATTrackingManagerAuthorizationStatus::notDetermined;
}
