/*
 * Finds the key window, the screen visible in it, and the scene for a review request by walking
 * the shared application's windows and scenes. Each lookup gives up quietly when a step finds
 * nothing.
 */
#include "Src/Shell/UIApplicationVisibleScreen.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/StoreKit/SKStoreReviewController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScene.h"
#include "Platform/UIKit/UIWindow.h"

std::shared_ptr<UIWindow> firstKeyWindow(const UIApplication& /*application*/) {
    for (auto& window : UIApplication::shared()->windows()) {
        if (window->isKeyWindow()) return window;
    }
    return nullptr;
}

std::shared_ptr<UIViewController> topVisibleViewController(const UIApplication& application) {
    auto window = firstKeyWindow(application);
    if (!window) return nullptr;
    // The cast yields null both for a missing root and for one of another type, so one check
    // covers both.
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(window->rootViewController());
    return navigation ? navigation->visibleViewController() : nullptr;
}

void requestReviewInCurrentScene() {
    std::shared_ptr<UIScene> active;
    for (auto& scene : UIApplication::shared()->connectedScenes()) {
        if (scene->activationState() == UISceneActivationState::foregroundActive) {
            active = scene;
            // The search ends at the first foreground-active scene; if that one is not a window
            // scene, the cast below fails and nothing is requested.
            break;
        }
    }
    auto windowScene = std::dynamic_pointer_cast<UIWindowScene>(active);
    if (!windowScene) return;
    // Always later, even from the main thread: the caller's current work finishes first.
    DispatchQueue::main()->async([windowScene] { SKStoreReviewController::requestReview(windowScene); });
}
