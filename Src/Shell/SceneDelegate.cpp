/*
 * Connects a window scene to its first screen: scene creates the window, asks
 * makeRootViewController for the navigation controller, and makes the window key and visible once
 * the root is in place.
 */
#include "Src/Shell/SceneDelegate.h"

#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScene.h"
#include "Platform/UIKit/UISceneConfiguration.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Platform/UIKit/UIWindow.h"
#include "Src/Services/RemoteConfigManager.h"
#include "Src/Shell/CommonUtils.h"

UISCENE_DELEGATE_CLASS(SceneDelegate);

void SceneDelegate::scene(const std::shared_ptr<UIScene>& scene, const std::shared_ptr<UISceneSession>&,
                          const UISceneConnectionOptions&) {
    auto windowScene = std::dynamic_pointer_cast<UIWindowScene>(scene);
    // A scene of another kind gets no window, and window_ stays as it was.
    if (!windowScene) return;
    auto window = UIWindow::make(windowScene);
    window->setRootViewController(makeRootViewController());
    // The member keeps the window alive after this method returns.
    window_ = window;
    window->makeKeyAndVisible();
}

std::shared_ptr<UINavigationController> SceneDelegate::makeRootViewController() {
    // The callback ignores the outcome, so a failed fetch does not hold up the launch.
    RemoteConfigManager::shared().fetch([](bool) {});
    std::shared_ptr<UIViewController> first;
    if (CommonUtils::shared().shouldShowOnboarding()) {
        // The landing subsystem registers this scene too.
        first = UIStoryboard::make("Onboarding")->instantiateViewController("OnboardingViewController");
    } else {
        // The landing subsystem registers this scene.
        first = UIStoryboard::make("NewLanding")->instantiateViewController("NewLandingViewController");
    }
    auto navigation = UINavigationController::make(first);
    navigation->setNavigationBarHidden(true);
    return navigation;
}
