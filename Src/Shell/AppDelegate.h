#pragma once
// The application delegate: the launch sequence (audio session, launch counter and
// per-launch flags, services, tracking permission, the launch screen's hold) and the
// scene configuration that lets SceneDelegate drive every window scene.

#include "Platform/UIKit/UIApplicationDelegate.h"

#include <functional>

class AppDelegate : public UIApplicationDelegate {
public:
    bool application(UIApplication& application, const UIApplicationLaunchOptions& options) override;
    std::shared_ptr<UISceneConfiguration> application(UIApplication& application,
                                                      const std::shared_ptr<UISceneSession>& session,
                                                      const UISceneConnectionOptions& options) override;
    void application(UIApplication& application,
                     const std::vector<std::shared_ptr<UISceneSession>>& sessions) override;

    void didBecomeActive();
    void requestTrackingPermission();

    // Keeps the launch screen up; tests replace it so that nothing sleeps.
    static std::function<void(double seconds)>& launchHold();
    static constexpr double kLaunchHoldSeconds = 1.0;

private:
    void setAudioSession();
    void countLaunch();
    void resetLaunchFlags();
    void observeActivation();
};
