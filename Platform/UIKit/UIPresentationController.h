#pragma once
// Manages one modal presentation: the container view the presented view lives in and the
// presented view's frame. Custom presentations subclass it through a transitioning delegate.

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/UIKit/UITraitCollection.h"
#include "Platform/UIKit/UIViewControllerTransitioning.h"

#include <memory>

class UIView;
class UIViewController;

class UIPresentationController : public std::enable_shared_from_this<UIPresentationController> {
public:
    UIPresentationController(const std::shared_ptr<UIViewController>& presented,
                             const std::shared_ptr<UIViewController>& presenting);
    virtual ~UIPresentationController() = default;

    std::shared_ptr<UIViewController> presentedViewController() const { return presented_.lock(); }
    std::shared_ptr<UIViewController> presentingViewController() const { return presenting_.lock(); }
    // Set once the presentation starts; null before.
    std::shared_ptr<UIView> containerView() const { return containerView_.lock(); }
    virtual std::shared_ptr<UIView> presentedView() const;
    UIModalPresentationStyle presentationStyle() const { return style_; }
    UITraitCollection traitCollection() const;

    std::shared_ptr<UIAdaptivePresentationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UIAdaptivePresentationControllerDelegate>& delegate) { delegate_ = delegate; }

    virtual void presentationTransitionWillBegin() {}
    virtual void presentationTransitionDidEnd(bool /*completed*/) {}
    virtual void dismissalTransitionWillBegin() {}
    virtual void dismissalTransitionDidEnd(bool /*completed*/) {}
    // Called by the container view around each of its layouts.
    virtual void containerViewWillLayoutSubviews() {}
    virtual void containerViewDidLayoutSubviews() {}
    virtual CGSize sizeForChildContentContainer(const std::shared_ptr<UIViewController>& child, CGSize parentSize);
    virtual CGRect frameOfPresentedViewInContainerView();
    // Full-screen presentations take the presenter's view out of the window meanwhile.
    virtual bool shouldRemovePresentersView() const;

private:
    friend class UIPresentationMachinery;

    std::weak_ptr<UIViewController> presented_;
    std::weak_ptr<UIViewController> presenting_;
    std::weak_ptr<UIView> containerView_;
    std::weak_ptr<UIAdaptivePresentationControllerDelegate> delegate_;
    UIModalPresentationStyle style_ = UIModalPresentationStyle::fullScreen;
};
