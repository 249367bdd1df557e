/*
 * Runs one direction of a custom transition in 0.3 seconds. The frame is set at once, without
 * animation; only the alpha is animated. The flag given at construction decides which controller's
 * view is used, where it is placed and whether it is removed at the end.
 */
#include "Src/Shell/PresentationAnimator.h"

#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIViewController.h"

namespace {
constexpr double kDuration = 0.3;
}

double PresentationAnimator::transitionDuration(const std::shared_ptr<UIViewControllerContextTransitioning>&) {
    return kDuration;
}

// Only one coordinate changes. For a view filling a 390 by 844 container, left gives x = -390,
// right x = 390, top y = -844, and bottom or fullScreen y = 844.
CGRect PresentationAnimator::dismissedFrame(const CGRect& presented, const CGRect& container,
                                            PresentationDirection direction) {
    CGRect frame = presented;
    switch (direction) {
        case PresentationDirection::left: frame.origin.x = -presented.size.width; break;
        case PresentationDirection::top: frame.origin.y = -presented.size.height; break;
        case PresentationDirection::right: frame.origin.x = container.size.width; break;
        case PresentationDirection::bottom:
        case PresentationDirection::fullScreen: frame.origin.y = container.size.height; break;
    }
    return frame;
}

void PresentationAnimator::animateTransition(const std::shared_ptr<UIViewControllerContextTransitioning>& context) {
    auto controller = context->viewController(isPresentation ? UITransitionContextKey::to : UITransitionContextKey::from);
    if (!controller) return;
    auto view = controller->view();
    auto container = context->containerView();
    // UIKit leaves adding the incoming view to the animator; when dismissing, the view is already
    // in place.
    if (isPresentation && container) container->addSubview(view);

    const CGRect presented = context->finalFrame(controller);
    const CGRect containerFrame = container ? container->frame() : CGRect{};
    view->setFrame(isPresentation ? presented : dismissedFrame(presented, containerFrame, direction));
    view->setAlpha(0);

    // Copied so that the completion closure does not need the animator to be still alive.
    const bool presenting = isPresentation;
    UIView::animate(
        transitionDuration(context), [view] { view->setAlpha(1); },
        [view, context, presenting](bool finished) {
            if (!presenting) view->removeFromSuperview();
            // UIKit treats the transition as running until this call, so it comes last, after the
            // view is removed.
            context->completeTransition(finished);
        });
}
