#pragma once
// Drives the window scene: starts the remote-configuration fetch, puts the first screen
// (onboarding on a first start, the landing screen otherwise) at the root of a
// navigation controller without a bar and shows it in a new key window.

#include "Platform/UIKit/UISceneDelegate.h"

class UINavigationController;

class SceneDelegate : public UIWindowSceneDelegate {
public:
    void scene(const std::shared_ptr<UIScene>& scene, const std::shared_ptr<UISceneSession>& session,
               const UISceneConnectionOptions& options) override;

    std::shared_ptr<UINavigationController> makeRootViewController();

    std::shared_ptr<UIWindow> window() const override { return window_; }
    void setWindow(std::shared_ptr<UIWindow> window) { window_ = std::move(window); }

private:
    std::shared_ptr<UIWindow> window_;
};
