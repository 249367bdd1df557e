/*
 * Presents a review card on the visible screen, provided the value in BrellumDefaults is empty and
 * a visible screen exists.
 */
#include "Src/Shell/ReviewManager.h"

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIViewController.h"
#include "Src/Shell/BrellumDefaults.h"
#include "Src/Shell/OverlayViewController.h"
#include "Src/Shell/PresentationManager.h"
#include "Src/Shell/UIApplicationVisibleScreen.h"

const std::shared_ptr<PresentationManager>& ReviewManager::presentationManager() {
    // Created on the first call and kept for the life of the process; the language makes this
    // initialisation happen once even with concurrent callers.
    static const auto manager = std::make_shared<PresentationManager>();
    return manager;
}

void ReviewManager::showReviewPrompt() {
    if (!BrellumDefaults::shared().value().empty()) return;
    auto visible = topVisibleViewController(*UIApplication::shared());
    if (!visible) return;
    const auto& manager = presentationManager();
    // The manager is shared, so the direction is set again before each presentation here.
    manager->direction = PresentationDirection::left;
    auto card = OverlayViewController::make(
        manager, PresentationDirection::left, "Help us improve!",
        "Please consider leaving us a review on the App Store to help us improve. Thank you for your support.",
        "Leave Review", "I\u2019ll do it later");
    visible->present(card, true);
}
