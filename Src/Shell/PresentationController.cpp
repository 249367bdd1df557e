/*
 * Manages the dimming view and the presented view's frame during one presentation. The factory
 * builds the controller and attaches the tap; UIKit then calls the transition hooks, which insert
 * the dimming view and fade it in or out. Each container layout sets the presented view's frame
 * again, so it follows size changes such as rotation.
 */
#include "Src/Shell/PresentationController.h"

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UITapGestureRecognizer.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIViewController.h"

// The tap closure needs a weak pointer to the controller, which exists only once a shared pointer
// owns it, so this cannot be done in the constructor. A controller constructed directly has no tap
// recognizer.
std::shared_ptr<PresentationController> PresentationController::make(
    const std::shared_ptr<UIViewController>& presented, const std::shared_ptr<UIViewController>& presenting,
    PresentationDirection direction) {
    auto controller = std::make_shared<PresentationController>(presented, presenting, direction);
    // The recognizer must not keep the controller alive: the platform owns it for the presentation.
    std::weak_ptr<PresentationController> weak = controller;
    controller->dimmingView_->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
        [weak](UIGestureRecognizer& recognizer) {
            if (auto self = weak.lock()) self->handleTap(recognizer);
        }));
    return controller;
}

PresentationController::PresentationController(const std::shared_ptr<UIViewController>& presented,
                                               const std::shared_ptr<UIViewController>& presenting,
                                               PresentationDirection direction)
    : UIPresentationController(presented, presenting), direction_(direction) {
    setupDimmingView();
}

// The colour carries the half opacity, and the view's alpha runs from 0 to 1 on top of it: fully
// faded in, the dimming is 0.5 × 1 = 0.5.
void PresentationController::setupDimmingView() {
    dimmingView_ = std::make_shared<UIView>();
    dimmingView_->setBackgroundColor(UIColor::white(0, 0.5));
    dimmingView_->setAlpha(0);
}

// Dismissal goes through the presenting controller, which ends what it has presented.
void PresentationController::handleTap(UIGestureRecognizer&) {
    if (auto presenting = presentingViewController()) presenting->dismiss(true);
}

void PresentationController::presentationTransitionWillBegin() {
    if (auto container = containerView()) {
        // Index 0 puts it beneath the presented view.
        container->insertSubview(dimmingView_, 0);
        // Pinned to the four edges of the container.
        dimmingView_->setFrame(container->bounds());
        dimmingView_->autoresizingMask =
            static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    }
    fadeDimmingView(1);
}

void PresentationController::dismissalTransitionWillBegin() { fadeDimmingView(0); }

// With a transition coordinator the fade keeps time with the animator; without one the alpha is
// set at once, so the end state is the same. The closure holds the dimming view itself, not the
// controller.
void PresentationController::fadeDimmingView(CGFloat alpha) {
    auto presented = presentedViewController();
    auto coordinator = presented ? presented->transitionCoordinator() : nullptr;
    auto dimming = dimmingView_;
    if (coordinator) {
        coordinator->animateAlongsideTransition([dimming, alpha] { dimming->setAlpha(alpha); }, nullptr);
    } else {
        dimming->setAlpha(alpha);
    }
}

void PresentationController::containerViewWillLayoutSubviews() {
    if (auto view = presentedView()) view->setFrame(frameOfPresentedViewInContainerView());
}

// The child and the direction play no part: a 390 by 844 container gives a 390 by 844 view for
// every direction.
CGSize PresentationController::sizeForChildContentContainer(const std::shared_ptr<UIViewController>&,
                                                            CGSize parentSize) {
    return parentSize;
}

CGRect PresentationController::frameOfPresentedViewInContainerView() {
    auto container = containerView();
    // Without a container the frame is empty, at the origin.
    const CGSize parent = container ? container->bounds().size : CGSize{};
    return {{0, 0}, sizeForChildContentContainer(presentedViewController(), parent)};
}
