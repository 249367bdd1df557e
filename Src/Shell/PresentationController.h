#pragma once
// One custom presentation: a half-transparent black dimming view under the presented
// view that fades with the transition and dismisses the presentation when tapped; the
// presented view covers the whole container.

#include "Platform/UIKit/UIPresentationController.h"
#include "Src/Shell/PresentationDirection.h"

#include <memory>

class UIGestureRecognizer;

class PresentationController : public UIPresentationController {
public:
    static std::shared_ptr<PresentationController> make(const std::shared_ptr<UIViewController>& presented,
                                                        const std::shared_ptr<UIViewController>& presenting,
                                                        PresentationDirection direction);
    PresentationController(const std::shared_ptr<UIViewController>& presented,
                           const std::shared_ptr<UIViewController>& presenting, PresentationDirection direction);

    const std::shared_ptr<UIView>& dimmingView() const { return dimmingView_; }
    PresentationDirection direction() const { return direction_; }

    void handleTap(UIGestureRecognizer& recognizer);

    void presentationTransitionWillBegin() override;
    void dismissalTransitionWillBegin() override;
    void containerViewWillLayoutSubviews() override;
    CGSize sizeForChildContentContainer(const std::shared_ptr<UIViewController>& child, CGSize parentSize) override;
    CGRect frameOfPresentedViewInContainerView() override;

private:
    void setupDimmingView();
    void fadeDimmingView(CGFloat alpha);

    std::shared_ptr<UIView> dimmingView_;
    PresentationDirection direction_;
};
