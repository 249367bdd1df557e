/*
 * Declares the object that a custom-presented screen names as its transitioning delegate. Callers
 * set the direction before presenting, and UIKit then asks for the controller and animators. It
 * hands itself out as a delegate, so it must be created as a shared pointer.
 */
#pragma once
// The transitioning delegate of the custom modal presentation: vends a dimming
// presentation controller and fade animators for its current direction.

#include "Platform/UIKit/UIViewControllerTransitioning.h"
#include "Src/Shell/PresentationDirection.h"

#include <memory>

class PresentationManager : public UIViewControllerTransitioningDelegate,
                            public UIAdaptivePresentationControllerDelegate,
                            public std::enable_shared_from_this<PresentationManager> {
public:
    // Copied into each object vended, so a later change does not reach those already made.
    PresentationDirection direction = PresentationDirection::fullScreen;
    // When true, a compact height switches to the over-full-screen style; by default no adaptation
    // is made.
    bool disableCompactHeight = false;

    std::shared_ptr<UIPresentationController> presentationControllerForPresented(
        const std::shared_ptr<UIViewController>& presented, const std::shared_ptr<UIViewController>& presenting,
        const std::shared_ptr<UIViewController>& source) override;
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForPresented(
        const std::shared_ptr<UIViewController>& presented, const std::shared_ptr<UIViewController>& presenting,
        const std::shared_ptr<UIViewController>& source) override;
    // Takes no direction from the dismissed screen; the manager's current one applies.
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForDismissed(
        const std::shared_ptr<UIViewController>& dismissed) override;

    UIModalPresentationStyle adaptivePresentationStyle(const std::shared_ptr<UIPresentationController>& controller,
                                                       const UITraitCollection& traits) override;
};
