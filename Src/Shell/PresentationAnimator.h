#pragma once
// The fade of one custom transition: the screen's view is placed at once (its final
// frame when presenting, moved off by the direction when dismissing) and faded in.

#include "Platform/UIKit/UIViewControllerTransitioning.h"
#include "Src/Shell/PresentationDirection.h"

class PresentationAnimator : public UIViewControllerAnimatedTransitioning {
public:
    PresentationAnimator(PresentationDirection direction, bool isPresentation)
        : direction(direction), isPresentation(isPresentation) {}

    const PresentationDirection direction;
    const bool isPresentation;

    double transitionDuration(const std::shared_ptr<UIViewControllerContextTransitioning>& context) override;
    void animateTransition(const std::shared_ptr<UIViewControllerContextTransitioning>& context) override;

    // Where the view goes when it is dismissed.
    static CGRect dismissedFrame(const CGRect& presented, const CGRect& container, PresentationDirection direction);
};
