#pragma once
// The tracking-permission request. Record-only: the stand-in has no system prompt, so a
// request answers at once with the status that tests (or the host) chose.

#include <functional>

enum class ATTrackingManagerAuthorizationStatus { notDetermined, restricted, denied, authorized };

class ATTrackingManager {
public:
    using Completion = std::function<void(ATTrackingManagerAuthorizationStatus)>;

    static ATTrackingManagerAuthorizationStatus trackingAuthorizationStatus();
    // Counts the request and answers synchronously with the current status.
    static void requestTrackingAuthorization(const Completion& completion);

    // --- Record ---
    static int requestCount();
    static void setAnswer(ATTrackingManagerAuthorizationStatus status);
    // Called at each request, before the answer (tests look at what happened before it).
    static void setRequestObserver(std::function<void()> observer);
    static void resetForTesting();
};
