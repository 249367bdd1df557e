/*
 * Creates the presentation controller and the animators on request, handing each the direction
 * held at that moment. The presentation controller also gets this manager as its delegate, which
 * is how the adaptive style is asked for.
 */
#include "Src/Shell/PresentationManager.h"

#include "Src/Shell/PresentationAnimator.h"
#include "Src/Shell/PresentationController.h"

std::shared_ptr<UIPresentationController> PresentationManager::presentationControllerForPresented(
    const std::shared_ptr<UIViewController>& presented, const std::shared_ptr<UIViewController>& presenting,
    const std::shared_ptr<UIViewController>& /*source*/) {
    auto controller = PresentationController::make(presented, presenting, direction);
    // Needs the manager to be owned by a shared pointer; otherwise shared_from_this throws.
    controller->setDelegate(shared_from_this());
    return controller;
}

std::shared_ptr<UIViewControllerAnimatedTransitioning> PresentationManager::animationControllerForPresented(
    const std::shared_ptr<UIViewController>&, const std::shared_ptr<UIViewController>&,
    const std::shared_ptr<UIViewController>&) {
    return std::make_shared<PresentationAnimator>(direction, true);
}

// Reads the direction anew, so a change made while the screen is up affects its dismissal.
std::shared_ptr<UIViewControllerAnimatedTransitioning> PresentationManager::animationControllerForDismissed(
    const std::shared_ptr<UIViewController>&) {
    return std::make_shared<PresentationAnimator>(direction, false);
}

UIModalPresentationStyle PresentationManager::adaptivePresentationStyle(
    const std::shared_ptr<UIPresentationController>& /*controller*/, const UITraitCollection& traits) {
    // Both conditions must hold: a compact height, as on a phone in landscape, changes nothing
    // while the flag is false.
    if (traits.verticalSizeClass == UIUserInterfaceSizeClass::compact && disableCompactHeight)
        return UIModalPresentationStyle::overFullScreen;
    return UIModalPresentationStyle::none;
}
