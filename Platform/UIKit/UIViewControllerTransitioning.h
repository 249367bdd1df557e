/*
 * Declares the interfaces between a modal transition and the code that customizes it; they hold no
 * state. An animator gets a context, can take the container, controllers and frames from it, and
 * reports the end back through completeTransition. The delegate methods have defaults, so an
 * implementer overrides just those it needs.
 */
#pragma once
// The custom-transition protocols: a transitioning delegate vends a presentation controller
// and animators; an animator runs one transition against its context.

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/UIKit/UITraitCollection.h"

#include <functional>
#include <memory>
#include <string>

// Forward declarations are enough, since these types appear here only behind shared_ptr. Including
// UIViewController.h would make a cycle, as it includes this header.
class UIView;
class UIViewController;
class UIPresentationController;

// The values count up from fullScreen at 0 to popover at 7, as on the platform, so a style
// inserted in between would shift the later ones.
enum class UIModalPresentationStyle {
    automatic = -2,
    none = -1,
    fullScreen = 0,
    pageSheet,
    formSheet,
    currentContext,
    custom,
    overFullScreen,
    overCurrentContext,
    popover,
};

// The keys follow the direction: the presented controller is to while it is presented and from
// while it is dismissed.
enum class UITransitionContextKey { from, to };

class UIViewControllerContextTransitioning {
public:
    virtual ~UIViewControllerContextTransitioning() = default;
    virtual std::shared_ptr<UIView> containerView() const = 0;
    virtual bool isAnimated() const = 0;
    virtual std::shared_ptr<UIViewController> viewController(UITransitionContextKey key) const = 0;
    virtual std::shared_ptr<UIView> view(UITransitionContextKey key) const = 0;
    virtual CGRect initialFrame(const std::shared_ptr<UIViewController>& controller) const = 0;
    virtual CGRect finalFrame(const std::shared_ptr<UIViewController>& controller) const = 0;
    // Ends the transition; an animator calls it exactly once.
    virtual void completeTransition(bool didComplete) = 0;
};

class UIViewControllerAnimatedTransitioning {
public:
    virtual ~UIViewControllerAnimatedTransitioning() = default;
    virtual double transitionDuration(const std::shared_ptr<UIViewControllerContextTransitioning>& context) = 0;
    // May return while the animation still runs; the transition lasts until completeTransition is
    // called on the context, commonly from the completion of UIView::animate.
    virtual void animateTransition(const std::shared_ptr<UIViewControllerContextTransitioning>& context) = 0;
    virtual void animationEnded(bool) {}
};

// Handed to code that wants to animate together with a running transition.
class UIViewControllerTransitionCoordinator {
public:
    using Block = std::function<void()>;
    virtual ~UIViewControllerTransitionCoordinator() = default;
    virtual double transitionDuration() const = 0;
    virtual bool isAnimated() const = 0;
    // Runs the animation with the transition's duration; the completion when it has ended.
    virtual bool animateAlongsideTransition(Block animation, Block completion) = 0;
};

// A null result means that the delegate supplies nothing of its own for that part. The presenting
// controller may differ from the source, the one on which present was called.
class UIViewControllerTransitioningDelegate {
public:
    virtual ~UIViewControllerTransitioningDelegate() = default;
    virtual std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForPresented(
        const std::shared_ptr<UIViewController>& /*presented*/, const std::shared_ptr<UIViewController>& /*presenting*/,
        const std::shared_ptr<UIViewController>& /*source*/) {
        return nullptr;
    }
    virtual std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForDismissed(
        const std::shared_ptr<UIViewController>& /*dismissed*/) {
        return nullptr;
    }
    virtual std::shared_ptr<UIPresentationController> presentationControllerForPresented(
        const std::shared_ptr<UIViewController>& /*presented*/, const std::shared_ptr<UIViewController>& /*presenting*/,
        const std::shared_ptr<UIViewController>& /*source*/) {
        return nullptr;
    }
};

class UIAdaptivePresentationControllerDelegate {
public:
    virtual ~UIAdaptivePresentationControllerDelegate() = default;
    virtual UIModalPresentationStyle adaptivePresentationStyle(const std::shared_ptr<UIPresentationController>&,
                                                              const UITraitCollection&) {
        // On the platform, none asks for no adaptation, so a popover stays a popover.
        return UIModalPresentationStyle::none;
    }
};
