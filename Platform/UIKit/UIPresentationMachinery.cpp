/*
 * Runs modal presentations and dismissals from the request to the last appearance callback. Each
 * is described by a shared record that the presenting controller owns and the presented one refers
 * to weakly. Both directions take the same path: prepare a Context and, if animated, a
 * Coordinator, begin the appearance transitions, notify the presentation controller, then let
 * runTransition play an animator or an immediate step. Completing the context leads to
 * finishPresentation or finishDismissal, which close the appearance calls and either keep or
 * unlink the record.
 */
#include "Platform/UIKit/UIPresentationMachinery.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIPopoverPresentationController.h"
#include "Platform/UIKit/UIPresentationController.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIViewController.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <typeinfo>
#include <vector>

// One modal presentation, owned by the presenting controller while it lasts.
struct UIPresentationRecord {
    // A dismissal is accepted only from presented. A cancelled dismissal goes back there, while a
    // cancelled presentation is unlinked without reaching it.
    enum class State { presenting, presented, dismissing };

    std::shared_ptr<UIViewController> presented;
    // The presenter owns this record, so a strong pointer back would form a cycle.
    std::weak_ptr<UIViewController> presenting;
    std::shared_ptr<UIPresentationController> controller;
    std::shared_ptr<UIView> container;
    UIModalPresentationStyle style = UIModalPresentationStyle::fullScreen;
    State state = State::presenting;
    // Set only while an animated transition runs; finishCoordinator clears it.
    std::shared_ptr<UIViewControllerTransitionCoordinator> coordinator;
    // Where a full-screen presentation took the presenter's view from.
    std::weak_ptr<UIView> presenterSuperview;
    std::size_t presenterIndex = 0;
    // True only if the view had a superview to be taken from, whereas presenterHidden keeps what
    // the presentation controller asked for.
    bool presenterRemoved = false;
    // The presenter disappeared for the presentation (full-screen styles).
    bool presenterHidden = false;
};

namespace {

// Gives a readable class name for messages, or the raw type name if demangling fails. The
// demangled buffer is allocated with malloc, so it is copied and then freed here; free accepts
// null.
std::string describe(const UIViewController& controller) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(controller).name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name ? name : typeid(controller).name();
    std::free(name);
    return text;
}

// The container lets its presentation controller take part in every layout.
class TransitionContainerView : public UIView {
public:
    using UIView::UIView;
    std::weak_ptr<UIPresentationController> controller;

    void layoutSubviews() override {
        // The lock keeps the presentation controller alive across the layout, so the two calls
        // come as a pair.
        auto presentation = controller.lock();
        if (presentation) presentation->containerViewWillLayoutSubviews();
        UIView::layoutSubviews();
        if (presentation) presentation->containerViewDidLayoutSubviews();
    }
};

// Collects blocks that run beside an animated transition. Those added before start wait and are
// animated together, those added while it runs are animated at once, and after finish new ones are
// refused with false.
class Coordinator : public UIViewControllerTransitionCoordinator {
public:
    explicit Coordinator(double duration) : duration_(duration) {}

    double transitionDuration() const override { return duration_; }
    bool isAnimated() const override { return true; }

    bool animateAlongsideTransition(Block animation, Block completion) override {
        if (finished_) return false;
        if (animation) {
            // A late block gets the full duration counted from now, so it can end after the
            // transition itself.
            if (started_) UIView::animate(duration_, animation);
            else alongside_.push_back(std::move(animation));
        }
        if (completion) completions_.push_back(std::move(completion));
        return true;
    }

    void start() {
        // Set before the blocks run, so a block that registers another has it animated at once
        // instead of queued on a list that is not read again.
        started_ = true;
        auto blocks = std::move(alongside_);
        if (!blocks.empty()) UIView::animate(duration_, [blocks] { for (auto& block : blocks) block(); });
    }

    void finish() {
        // With the flag set and the list moved out first, a completion that tries to register
        // another gets false and the loop stays valid.
        finished_ = true;
        auto blocks = std::move(completions_);
        for (auto& block : blocks) block();
    }

private:
    double duration_;
    bool started_ = false;
    bool finished_ = false;
    std::vector<Block> alongside_;
    std::vector<Block> completions_;
};

// What an animator sees of one transition. The animator has to report the end through
// completeTransition, or the finish step does not run and the record stays in its transitional
// state.
class Context : public UIViewControllerContextTransitioning {
public:
    Context(std::shared_ptr<UIView> container, bool animated, std::shared_ptr<UIViewController> from,
            std::shared_ptr<UIViewController> to)
        : container_(std::move(container)), animated_(animated), from_(std::move(from)), to_(std::move(to)) {}

    std::function<void(bool)> onComplete;
    // A presentation fills in only the final frame of the incoming controller, a dismissal both
    // frames of the outgoing one. Other lookups give the zero rectangle.
    std::map<const UIViewController*, CGRect> initialFrames;
    std::map<const UIViewController*, CGRect> finalFrames;

    std::shared_ptr<UIView> containerView() const override { return container_; }
    bool isAnimated() const override { return animated_; }
    std::shared_ptr<UIViewController> viewController(UITransitionContextKey key) const override {
        return key == UITransitionContextKey::from ? from_ : to_;
    }
    std::shared_ptr<UIView> view(UITransitionContextKey key) const override {
        auto controller = viewController(key);
        // On dismissal the presenter may already be gone, and then its view is null.
        return controller ? controller->view() : nullptr;
    }
    CGRect initialFrame(const std::shared_ptr<UIViewController>& controller) const override {
        return lookup(initialFrames, controller);
    }
    CGRect finalFrame(const std::shared_ptr<UIViewController>& controller) const override {
        return lookup(finalFrames, controller);
    }
    void completeTransition(bool didComplete) override {
        if (!onComplete) return;  // only the first call counts
        // Moved out and cleared before it runs, so a repeated call from inside it returns early.
        // What it captured, the record included, is released when this method returns.
        auto complete = std::move(onComplete);
        onComplete = nullptr;
        complete(didComplete);
    }

private:
    static CGRect lookup(const std::map<const UIViewController*, CGRect>& frames,
                         const std::shared_ptr<UIViewController>& controller) {
        auto found = frames.find(controller.get());
        return found == frames.end() ? CGRect::zero() : found->second;
    }

    std::shared_ptr<UIView> container_;
    bool animated_;
    std::shared_ptr<UIViewController> from_;
    std::shared_ptr<UIViewController> to_;
};

// The platform's own transitions: sheets slide up from the bottom, alerts fade.
class DefaultAnimator : public UIViewControllerAnimatedTransitioning {
public:
    DefaultAnimator(bool presenting, bool fade) : presenting_(presenting), fade_(fade) {}

    double transitionDuration(const std::shared_ptr<UIViewControllerContextTransitioning>&) override {
        return UIPresentationMachinery::kDefaultDuration;
    }

    void animateTransition(const std::shared_ptr<UIViewControllerContextTransitioning>& context) override {
        auto key = presenting_ ? UITransitionContextKey::to : UITransitionContextKey::from;
        auto controller = context->viewController(key);
        auto view = controller->view();
        auto container = context->containerView();
        CGRect final = context->finalFrame(controller);
        // Shifts the frame until its top is at the container's bottom edge: a sheet at y = 48 in a
        // container 800 points high moves by 752 to y = 800.
        CGRect offscreen = final.offsetBy(0, container->bounds().size.height - final.origin.y);
        const double duration = transitionDuration(context);
        if (presenting_) {
            container->addSubview(view);
            // The starting frame and alpha are set outside the animation block and the targets
            // inside it, so the change between them is what animates. The completion block holds
            // the context until then.
            view->setFrame(fade_ ? final : offscreen);
            if (fade_) view->setAlpha(0);
            UIView::animate(duration, [view, final, fade = fade_] {
                if (fade) view->setAlpha(1);
                else view->setFrame(final);
            }, [context](bool) { context->completeTransition(true); });
        } else {
            UIView::animate(duration, [view, offscreen, fade = fade_] {
                if (fade) view->setAlpha(0);
                else view->setFrame(offscreen);
            }, [context, view](bool) {
                view->removeFromSuperview();
                // A fade leaves alpha at 0. It is restored once the view is out of the container,
                // so nothing flashes and a later presentation finds the view opaque.
                view->setAlpha(1);
                context->completeTransition(true);
            });
        }
    }

private:
    bool presenting_;
    bool fade_;
};

// Later code can then branch on a concrete style.
UIModalPresentationStyle resolved(UIModalPresentationStyle style) {
    return style == UIModalPresentationStyle::automatic || style == UIModalPresentationStyle::none
               ? UIModalPresentationStyle::pageSheet
               : style;
}

// The controller that actually presents: the nearest one that defines a presentation context
// for the current-context styles, else the root of the source's containment tree.
std::shared_ptr<UIViewController> presentingContext(std::shared_ptr<UIViewController> source,
                                                    UIModalPresentationStyle style) {
    const bool currentContext = style == UIModalPresentationStyle::currentContext ||
                                style == UIModalPresentationStyle::overCurrentContext;
    auto controller = source;
    // Each controller is tested before stepping to its parent; a root needs no test, being the
    // answer anyway. With a child in a tab in a root, and only the tab defining a context,
    // currentContext stops at the tab while fullScreen goes on to the root.
    while (auto parent = controller->parent()) {
        if (currentContext && controller->definesPresentationContext()) break;
        controller = parent;
    }
    return controller;
}

// A current-context presenter inside a parent gets a container over its own area, in window
// coordinates. A root presenter, or another style, gets the whole window, and without a window the
// screen's bounds are used.
CGRect containerFrame(const std::shared_ptr<UIViewController>& presenter, const std::shared_ptr<UIView>& window,
                      UIModalPresentationStyle style) {
    if (!window) return UIScreen::main()->bounds();
    const bool currentContext = style == UIModalPresentationStyle::currentContext ||
                                style == UIModalPresentationStyle::overCurrentContext;
    if (currentContext && presenter->parent()) {
        auto view = presenter->view();
        return view->convertTo(view->bounds(), window.get());
    }
    return window->bounds();
}

std::size_t indexIn(const UIView& superview, const UIView* view) {
    const auto& subviews = superview.subviews();
    for (std::size_t i = 0; i < subviews.size(); ++i)
        if (subviews[i].get() == view) return i;
    // Not found: the position after the last subview.
    return subviews.size();
}

void finishCoordinator(UIPresentationRecord& record) {
    if (auto coordinator = std::static_pointer_cast<Coordinator>(record.coordinator)) {
        // Cleared before finish runs, so a completion block that asks for the coordinator no
        // longer gets this one. The static cast above holds because prepareCoordinator, the one
        // place that sets the field, makes a Coordinator.
        record.coordinator.reset();
        coordinator->finish();
    }
}

void dismissPresentation(const std::shared_ptr<UIPresentationRecord>& record, bool animated,
                         UIPresentationMachinery::Completion completion);

// An animated transition gets a coordinator before the presentation controller is told,
// so that it can animate alongside.
void prepareCoordinator(UIPresentationRecord& record, const std::shared_ptr<Context>& context,
                        const std::shared_ptr<UIViewControllerAnimatedTransitioning>& animator) {
    if (animator) record.coordinator = std::make_shared<Coordinator>(animator->transitionDuration(context));
}

// Runs the transition: the animator with the alongside animations, or the immediate step
// followed by completion.
void runTransition(UIPresentationRecord& record, const std::shared_ptr<Context>& context,
                   const std::shared_ptr<UIViewControllerAnimatedTransitioning>& animator,
                   std::function<void(bool)> finish, const std::function<void()>& immediateStep) {
    // Capturing the animator keeps it alive until the transition ends, as the callers hold it only
    // in a local variable. It hears of the end after the finish step.
    context->onComplete = [animator, finish = std::move(finish)](bool completed) {
        finish(completed);
        if (animator) animator->animationEnded(completed);
    };
    if (!animator) {
        immediateStep();
        // The immediate path ends through the same callback, so the finish step has run before
        // this function returns.
        context->completeTransition(true);
        return;
    }
    // Has to come before animateTransition: an animator may complete at once, and the finish step
    // then clears record.coordinator.
    std::static_pointer_cast<Coordinator>(record.coordinator)->start();
    animator->animateTransition(context);
}

// Ends the links between the two controllers of a presentation that is over.
void unlink(const std::shared_ptr<UIPresentationRecord>& record) {
    if (auto presenter = record->presenting.lock()) {
        auto& presentation = UIPresentationMachinery::presentationOf(*presenter);
        // A different presentation in the presenter's slot is left alone.
        if (presentation == record) presentation.reset();
    }
    // The callers pass the copy held by the transition's callback, so the record survives the
    // reset above and the presented controller can still be reached.
    UIPresentationMachinery::presentingOf(*record->presented).reset();
    UIPresentationMachinery::presentedInOf(*record->presented).reset();
}

// On success this takes out the presenter's view if asked and closes the appearance calls begun in
// present. On cancellation it reverses them, removes the container and unlinks the controllers,
// and the completion is not called.
void finishPresentation(const std::shared_ptr<UIPresentationRecord>& record, bool completed, bool removesPresenter,
                        const UIPresentationMachinery::Completion& completion) {
    // Done first, so presentationTransitionDidEnd and the completion find no running coordinator.
    finishCoordinator(*record);
    record->controller->presentationTransitionDidEnd(completed);
    auto presented = record->presented;
    auto presenter = record->presenting.lock();
    if (completed) {
        record->state = UIPresentationRecord::State::presented;
        auto presenterView = presenter ? presenter->viewIfLoaded() : nullptr;
        if (removesPresenter && presenterView) {
            if (auto superview = presenterView->superview()) {
                // Superview and index are noted before the removal, which lets a dismissal put the
                // view back among the same siblings.
                record->presenterSuperview = superview;
                record->presenterIndex = indexIn(*superview, presenterView.get());
                record->presenterRemoved = true;
                presenterView->removeFromSuperview();
            }
        }
        // Ends in the order in which present began: the presenter, then the presented controller.
        if (removesPresenter && presenter) presenter->endAppearanceTransition();
        presented->endAppearanceTransition();
        if (completion) completion();
        return;
    }
    // The controller was told it would appear, so a disappearance is begun and closed at once to
    // take that back.
    presented->beginAppearanceTransition(false, false);
    presented->endAppearanceTransition();
    if (removesPresenter && presenter) {
        presenter->beginAppearanceTransition(true, false);
        presenter->endAppearanceTransition();
    }
    if (auto view = presented->viewIfLoaded()) view->removeFromSuperview();
    record->container->removeFromSuperview();
    unlink(record);
}

void finishDismissal(const std::shared_ptr<UIPresentationRecord>& record, bool completed, bool removesPresenter,
                     const UIPresentationMachinery::Completion& completion) {
    finishCoordinator(*record);
    record->controller->dismissalTransitionDidEnd(completed);
    auto presented = record->presented;
    auto presenter = record->presenting.lock();
    // A cancelled dismissal returns to the presented state: the presented controller appears
    // again, and a hidden presenter disappears again. The completion is not called.
    if (!completed) {
        record->state = UIPresentationRecord::State::presented;
        presented->beginAppearanceTransition(true, false);
        presented->endAppearanceTransition();
        if (removesPresenter && presenter) {
            presenter->beginAppearanceTransition(false, false);
            presenter->endAppearanceTransition();
            // presenterRemoved, the superview and the index stay in the record for the next
            // dismissal.
            if (record->presenterRemoved) presenter->view()->removeFromSuperview();
        }
        return;
    }
    // A view that has meanwhile moved to another superview is left there.
    if (auto view = presented->viewIfLoaded(); view && view->superview() == record->container) view->removeFromSuperview();
    record->container->removeFromSuperview();
    // Unlinked before the appearance calls and the completion, so code run from them can already
    // start a new presentation on the same presenter.
    unlink(record);
    presented->endAppearanceTransition();
    if (removesPresenter && presenter) presenter->endAppearanceTransition();
    if (completion) completion();
}

void dismissPresentation(const std::shared_ptr<UIPresentationRecord>& record, bool animated,
                         UIPresentationMachinery::Completion completion) {
    // Refuses a second dismissal during the first as well. The completion is dropped, not called.
    if (record->state != UIPresentationRecord::State::presented) {
        Log::print("Warning: Attempt to dismiss " + describe(*record->presented) +
                   " while a presentation or dismissal is in progress");
        return;
    }
    auto presented = record->presented;
    auto presenter = record->presenting.lock();
    // What the presented controller presents in turn goes first, without animation.
    if (auto nested = UIPresentationMachinery::presentationOf(*presented)) dismissPresentation(nested, false, nullptr);

    // A nested dismissal accepted above has already finished, since the unanimated path completes
    // before it returns. With A presenting B and B presenting C, C is gone before B starts to
    // leave.
    record->state = UIPresentationRecord::State::dismissing;
    auto controller = record->controller;
    // Read from the record instead of asked again, so the presenter is told to appear exactly when
    // it was told to disappear.
    const bool removesPresenter = record->presenterHidden;
    // The presenter's view goes back before the animation, to be visible behind the departing one.
    // The index is limited to the current count: a stored 2 with one subview left becomes 1, the
    // end of the list.
    if (record->presenterRemoved && presenter) {
        if (auto superview = record->presenterSuperview.lock()) {
            superview->insertSubview(presenter->view(), std::min(record->presenterIndex, superview->subviews().size()));
        }
    }
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animator;
    if (animated) {
        auto delegate = presented->transitioningDelegate();
        // Only the custom style asks the delegate, and a null answer falls back to the default
        // animator.
        if (record->style == UIModalPresentationStyle::custom && delegate)
            animator = delegate->animationControllerForDismissed(presented);
        if (!animator) animator = std::make_shared<DefaultAnimator>(false, std::dynamic_pointer_cast<UIAlertController>(presented) != nullptr);
    }
    // The roles are swapped against present: the presented controller is now the one in from.
    auto context = std::make_shared<Context>(record->container, animated, presented, presenter);
    auto presentedView = presented->view();
    context->initialFrames[presented.get()] = presentedView->frame();
    // This is the resting frame, not the exit position; the default animator derives the
    // off-screen frame from it.
    context->finalFrames[presented.get()] = controller->frameOfPresentedViewInContainerView();
    prepareCoordinator(*record, context, animator);

    // finishDismissal closes these two in the same order.
    presented->beginAppearanceTransition(false, animated);
    if (removesPresenter && presenter) presenter->beginAppearanceTransition(true, animated);
    controller->dismissalTransitionWillBegin();
    runTransition(*record, context, animator,
                  [record, removesPresenter, completion](bool completed) {
                      finishDismissal(record, completed, removesPresenter, completion);
                  },
                  [presentedView] { presentedView->removeFromSuperview(); });
}

}  // namespace

// Checks the request, picks the presenter and the presentation controller, links the record and
// runs the transition. A null, already presented or contained controller stops the program. A busy
// presenter only causes a log line, and the completion is then not called.
void UIPresentationMachinery::present(const std::shared_ptr<UIViewController>& source,
                                      const std::shared_ptr<UIViewController>& controller, bool animated,
                                      Completion completion) {
    if (!controller) fatalError("Application tried to present a nil modal view controller");
    if (controller->presentedIn_.lock() || controller->parent())
        fatalError("Application tried to present modally a view controller that is already presented or has a parent: " +
                   describe(*controller));
    auto style = resolved(controller->modalPresentationStyle());
    auto presenter = presentingContext(source, style);
    // Happens when a parentless controller presents itself or a child presents its own root, as
    // the walk up then ends at the controller.
    if (presenter == controller) fatalError("Application tried to present a view controller on itself");
    // A presenter holds one record at a time; further screens stack by presenting from the one on
    // top.
    if (presenter->presentation_) {
        Log::print("Warning: Attempt to present " + describe(*controller) + " on " + describe(*presenter) +
                   " which is already presenting " + describe(*presenter->presentation_->presented));
        return;
    }

    auto delegate = controller->transitioningDelegate();
    bool custom = style == UIModalPresentationStyle::custom;
    std::shared_ptr<UIPresentationController> presentation;
    if (custom && delegate) presentation = delegate->presentationControllerForPresented(controller, presenter, source);
    if (style == UIModalPresentationStyle::popover) presentation = controller->popoverPresentationController();
    // The base class serves the built-in styles, and a custom style whose delegate is absent or
    // returned null.
    if (!presentation) presentation = std::make_shared<UIPresentationController>(controller, presenter);
    // An object supplied by the delegate or the popover may not carry these links yet, so they are
    // set in every case.
    presentation->presented_ = controller;
    presentation->presenting_ = presenter;
    presentation->style_ = style;
    // Only custom presentations adapt. A concrete answer replaces the custom controller with a
    // plain one of that style, and clearing the flag also keeps the delegate from being asked for
    // an animator. An answer of none or custom changes nothing.
    if (custom) {
        if (auto adaptive = presentation->delegate()) {
            auto adapted = adaptive->adaptivePresentationStyle(presentation, source->traitCollection());
            if (adapted != UIModalPresentationStyle::none && adapted != UIModalPresentationStyle::custom) {
                style = adapted;
                custom = false;
                presentation = std::make_shared<UIPresentationController>(controller, presenter);
                presentation->style_ = style;
            }
        }
    }

    auto record = std::make_shared<UIPresentationRecord>();
    record->presented = controller;
    record->presenting = presenter;
    record->style = style;
    record->controller = presentation;
    auto window = presenter->view()->window();
    auto container = std::make_shared<TransitionContainerView>(containerFrame(presenter, window, style));
    container->autoresizingMask = static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    container->controller = presentation;
    // Must precede the frame request below, because the base class returns a zero rectangle
    // without a container.
    presentation->containerView_ = container;
    record->container = container;
    // Added last, so it lies above the presenter. Without a window the container stays detached
    // and the remaining steps still run.
    if (window) window->addSubview(container);

    // The links are set before view() is called, so code that runs while the view loads can
    // already find its presenter.
    presenter->presentation_ = record;
    controller->presenting_ = presenter;
    controller->presentedIn_ = record;
    auto presentedView = controller->view();
    const bool removesPresenter = presentation->shouldRemovePresentersView();
    record->presenterHidden = removesPresenter;

    std::shared_ptr<UIViewControllerAnimatedTransitioning> animator;
    if (animated) {
        if (custom && delegate) animator = delegate->animationControllerForPresented(controller, presenter, source);
        if (!animator) animator = std::make_shared<DefaultAnimator>(true, std::dynamic_pointer_cast<UIAlertController>(controller) != nullptr);
    }
    auto context = std::make_shared<Context>(container, animated, presenter, controller);
    const CGRect finalFrame = presentation->frameOfPresentedViewInContainerView();
    context->finalFrames[controller.get()] = finalFrame;
    prepareCoordinator(*record, context, animator);

    // The screen that goes away hears first, as on the platform.
    if (removesPresenter) presenter->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    presentation->presentationTransitionWillBegin();
    // The callback copies the record, which keeps it and the container alive to the end of the
    // transition even if the presenter goes away.
    runTransition(*record, context, animator,
                  [record, removesPresenter, completion](bool completed) {
                      finishPresentation(record, completed, removesPresenter, completion);
                  },
                  [presentedView, finalFrame, container] {
                      // Sized before it joins the container, so its first layout there already has
                      // the final frame.
                      presentedView->setFrame(finalFrame);
                      container->addSubview(presentedView);
                  });
}

// Walks from the receiver up its parents and acts on the first link found. What a controller
// presents comes before its own presentation: with A presenting B and B presenting C, dismiss on B
// removes C, and a second dismiss on B removes B. If no link is found, nothing happens and the
// completion is not called.
void UIPresentationMachinery::dismiss(const std::shared_ptr<UIViewController>& receiver, bool animated,
                                      Completion completion) {
    for (auto controller = receiver; controller; controller = controller->parent()) {
        if (controller->presentation_) return dismissPresentation(controller->presentation_, animated, std::move(completion));
        if (auto record = controller->presentedIn_.lock()) return dismissPresentation(record, animated, std::move(completion));
    }
}

// The controller's own presentation wins, then the nearest ancestor's, so a child screen sees what
// its container presents. A controller being dismissed still counts until unlink.
std::shared_ptr<UIViewController> UIPresentationMachinery::presentedViewController(const UIViewController& controller) {
    if (controller.presentation_) return controller.presentation_->presented;
    for (auto parent = controller.parent(); parent; parent = parent->parent())
        if (parent->presentation_) return parent->presentation_->presented;
    return nullptr;
}

// Searches up the parents too, so a screen inside a presented container gets that container's
// presentation controller.
std::shared_ptr<UIPresentationController> UIPresentationMachinery::presentationController(const UIViewController& controller) {
    if (auto record = controller.presentedIn_.lock()) return record->controller;
    for (auto parent = controller.parent(); parent; parent = parent->parent())
        if (auto record = parent->presentedIn_.lock()) return record->controller;
    return nullptr;
}

std::shared_ptr<UIViewControllerTransitionCoordinator> UIPresentationMachinery::transitionCoordinator(
    const UIViewController& controller) {
    // The controller's own arrival or departure comes first, then that of what it presents, then
    // the same for its parents. Records without a coordinator are passed over, so the result is
    // null when no animated transition runs.
    if (auto record = controller.presentedIn_.lock(); record && record->coordinator) return record->coordinator;
    if (controller.presentation_ && controller.presentation_->coordinator) return controller.presentation_->coordinator;
    if (auto parent = controller.parent()) return transitionCoordinator(*parent);
    return nullptr;
}

// True asks for presenting, false for dismissing; a settled presentation answers false to both.
// Parents are not searched, so a child of a presented container gets false.
bool UIPresentationMachinery::isBeing(const UIViewController& controller, bool presented) {
    auto record = controller.presentedIn_.lock();
    if (!record) return false;
    return record->state == (presented ? UIPresentationRecord::State::presenting : UIPresentationRecord::State::dismissing);
}

// This and the two accessors below return references, so the free functions above can reset the
// controller's links in place.
std::shared_ptr<UIPresentationRecord>& UIPresentationMachinery::presentationOf(UIViewController& controller) {
    return controller.presentation_;
}

std::weak_ptr<UIViewController>& UIPresentationMachinery::presentingOf(UIViewController& controller) {
    return controller.presenting_;
}

std::weak_ptr<UIPresentationRecord>& UIPresentationMachinery::presentedInOf(UIViewController& controller) {
    return controller.presentedIn_;
}
