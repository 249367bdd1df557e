/*
 * Checks modal presentation: which messages are sent and when, which controller counts as the
 * presenter, and what stays in the window. The first half uses built-in styles and compares the
 * log of the recording controllers. The second half plugs in a custom presentation, where a
 * transitioning delegate supplies a presentation controller and animators that write to one shared
 * call list. Animated cases move the run loop's clock by hand, while cases without animation
 * expect the result as soon as the call returns.
 */
#include "ControllerTestSupport.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIPresentationController.h"
#include "Platform/UIKit/UIView.h"

namespace {

using Presentation = ControllerTest;

TEST_F(Presentation, FullScreenPresentAndDismissRunInOrderWithCompletions) {
    auto root = controller("root");
    showRoot(root);
    auto modal = controller("modal");
    modal->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
    // Counters instead of flags, so a completion that ran twice would fail the checks for 1.
    int presented = 0, dismissed = 0;

    root->present(modal, true, [&] { ++presented; });
    // Only the first half of the transition has run: the "did" messages and the completion wait
    // until the clock has moved 0.3 seconds.
    EXPECT_EQ(takeLog(), (CallLog{"modal.viewDidLoad", "root.viewWillDisappear", "modal.viewWillAppear"}));
    EXPECT_TRUE(modal->isBeingPresented());
    EXPECT_EQ(presented, 0);
    RunLoop::main().advance(0.3);
    EXPECT_EQ(takeLog(), (CallLog{"root.viewDidDisappear", "modal.viewDidAppear"}));
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), root);
    EXPECT_EQ(modal->view()->window(), window);
    EXPECT_EQ(root->view()->superview(), nullptr) << "a full-screen presentation takes the presenter out";

    // The modal dismisses itself here, and its presenter must still be cleared and put back into
    // the window.
    modal->dismiss(true, [&] { ++dismissed; });
    EXPECT_EQ(takeLog(), (CallLog{"modal.viewWillDisappear", "root.viewWillAppear"}));
    EXPECT_TRUE(modal->isBeingDismissed());
    RunLoop::main().advance(0.3);
    EXPECT_EQ(takeLog(), (CallLog{"modal.viewDidDisappear", "root.viewDidAppear"}));
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(modal->presentingViewController(), nullptr);
    EXPECT_EQ(root->view()->superview(), window);
    EXPECT_EQ(modal->view()->window(), nullptr);
}

TEST_F(Presentation, OverCurrentContextLeavesThePresenterOnScreen) {
    auto root = controller("root");
    showRoot(root);
    auto progress = controller("progress");
    progress->setModalPresentationStyle(UIModalPresentationStyle::overCurrentContext);
    bool completed = false;
    root->present(progress, false, [&] { completed = true; });
    // Without animation the whole presentation happens in the call.
    EXPECT_TRUE(completed);
    // The presenter never leaves the window, so it gets no messages at all, unlike with the
    // full-screen style.
    EXPECT_EQ(takeLog(), (CallLog{"progress.viewDidLoad", "progress.viewWillAppear", "progress.viewDidAppear"}));
    EXPECT_EQ(root->view()->superview(), window);
    EXPECT_EQ(progress->view()->frame(), window->bounds());
}

TEST_F(Presentation, ASecondPresentationIsRefusedWithAConsoleLine) {
    auto root = controller("root");
    showRoot(root);
    std::vector<std::string> lines;
    // The observer holds a reference to the local vector, so it must be removed before this test
    // returns.
    Log::setObserver([&](const std::string& line) { lines.push_back(line); });
    root->present(controller("first"), false);
    bool secondCompleted = false;
    auto second = controller("second");
    root->present(second, false, [&] { secondCompleted = true; });
    // Removed ahead of the checks because a failing ASSERT_EQ leaves the function at once, which
    // would keep the observer pointing at a dead vector.
    Log::setObserver(nullptr);
    // A refused request doesn't run its completion, so callers can't rely on that block for
    // cleanup.
    EXPECT_FALSE(secondCompleted);
    EXPECT_EQ(second->presentingViewController(), nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("which is already presenting"), std::string::npos);
}

TEST_F(Presentation, DismissingAnAlreadyDismissedScreenLeavesItsPresenterAlone) {
    auto root = controller("root");
    showRoot(root);
    auto progress = controller("progress");
    root->present(progress, false);
    progress->dismiss(false);
    auto next = controller("next");
    root->present(next, false);
    // A late second dismissal of the old screen must not close what came after it.
    progress->dismiss(false);
    // Lets any work queued by the late dismissal run, so that a delayed effect on the new screen
    // would show up too.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(root->presentedViewController(), next);
}

TEST_F(Presentation, DismissFromThePresenterClosesNestedPresentationsToo) {
    auto root = controller("root");
    showRoot(root);
    auto first = controller("first");
    auto second = controller("second");
    root->present(first, false);
    // Builds the chain root, first, second. Dismissing from root has to take down both levels in
    // one call, with one completion.
    first->present(second, false);
    EXPECT_EQ(first->presentedViewController(), second);
    bool done = false;
    root->dismiss(false, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(second->presentingViewController(), nullptr);
    EXPECT_EQ(second->view()->window(), nullptr);
}

TEST_F(Presentation, PresentationFromAChildUsesTheRootOfItsContainment) {
    auto root = controller("root");
    auto child = controller("child");
    // The usual containment order: add the child, add its view, then tell the child that the move
    // is done.
    root->addChild(child);
    root->view()->addSubview(child->view());
    child->didMoveToParent(root);
    showRoot(root);
    auto modal = controller("modal");
    child->present(modal, false);
    // The two ends differ on purpose: the modal names the top of the containment as its presenter,
    // yet the child that asked also reports the modal as presented.
    EXPECT_EQ(modal->presentingViewController(), root);
    EXPECT_EQ(child->presentedViewController(), modal);
}

// A custom presentation as screens build it: a dimming view faded along the transition,
// the presented view over the whole container, and a fade-in animator.
struct CustomCalls {
    // One list shared by the delegate, the presentation controller and the animators, so the order
    // of calls across all of them can be compared.
    CallLog calls;
    // Kept here rather than in the presentation controller, so a test can still inspect the view
    // after the presentation has ended.
    std::shared_ptr<UIView> dimming = std::make_shared<UIView>();
};

// Records each transition hook and fades the dimming view in and out with the transition. With a
// coordinator the change joins the running animation; without one, as in a presentation that isn't
// animated, the final alpha is set directly.
class DimmingPresentation : public UIPresentationController {
public:
    DimmingPresentation(const std::shared_ptr<UIViewController>& presented, const std::shared_ptr<UIViewController>& presenting,
                        std::shared_ptr<CustomCalls> calls)
        : UIPresentationController(presented, presenting), calls_(std::move(calls)) {
        // Starts transparent, so that the fade in presentationTransitionWillBegin has something to
        // change.
        calls_->dimming->setAlpha(0);
    }
    void presentationTransitionWillBegin() override {
        calls_->calls.push_back("presentationWillBegin");
        // Index 0 puts the dimming view at the back of the container, behind the presented view.
        containerView()->insertSubview(calls_->dimming, 0);
        // A local copy lets the block own the view itself instead of capturing this.
        auto dimming = calls_->dimming;
        if (auto coordinator = presentedViewController()->transitionCoordinator())
            coordinator->animateAlongsideTransition([dimming] { dimming->setAlpha(1); }, nullptr);
        else
            dimming->setAlpha(1);
    }
    void presentationTransitionDidEnd(bool completed) override {
        calls_->calls.push_back(completed ? "presentationDidEnd" : "presentationCancelled");
    }
    void dismissalTransitionWillBegin() override {
        calls_->calls.push_back("dismissalWillBegin");
        auto dimming = calls_->dimming;
        if (auto coordinator = presentedViewController()->transitionCoordinator())
            coordinator->animateAlongsideTransition([dimming] { dimming->setAlpha(0); }, nullptr);
        else
            dimming->setAlpha(0);
    }
    void containerViewWillLayoutSubviews() override {
        calls_->calls.push_back("containerLayout");
        // Sets the frame again on each layout pass, which is how the presented view follows a
        // container that changes size.
        if (auto view = presentedView()) view->setFrame(frameOfPresentedViewInContainerView());
    }

private:
    std::shared_ptr<CustomCalls> calls_;
};

// Animates one direction, fixed at construction, so the delegate creates a separate animator for
// presenting and for dismissing.
class FadeAnimator : public UIViewControllerAnimatedTransitioning {
public:
    FadeAnimator(bool presenting, std::shared_ptr<CustomCalls> calls) : presenting_(presenting), calls_(std::move(calls)) {}
    double transitionDuration(const std::shared_ptr<UIViewControllerContextTransitioning>&) override { return 0.3; }
    void animateTransition(const std::shared_ptr<UIViewControllerContextTransitioning>& context) override {
        calls_->calls.push_back(presenting_ ? "animatePresentation" : "animateDismissal");
        // The animated controller is the one arriving when presenting and the one leaving when
        // dismissing.
        auto key = presenting_ ? UITransitionContextKey::to : UITransitionContextKey::from;
        auto controller = context->viewController(key);
        auto view = controller->view();
        // Only a presentation adds the view; on dismissal it is already in the hierarchy.
        if (presenting_) context->containerView()->addSubview(view);
        view->setFrame(context->finalFrame(controller));
        view->setAlpha(0);
        // Copied to a local so that the completion block doesn't need the animator to be alive
        // when the animation ends.
        bool presenting = presenting_;
        UIView::animate(0.3, [view] { view->setAlpha(1); }, [context, view, presenting](bool finished) {
            // The view is taken out before the transition is reported as complete, so whatever
            // runs on completion finds it already gone.
            if (!presenting) view->removeFromSuperview();
            // The transition isn't over until this call, so each path through an animator has to
            // reach it.
            context->completeTransition(finished);
        });
    }

private:
    bool presenting_;
    std::shared_ptr<CustomCalls> calls_;
};

// Acts as both transitioning delegate and adaptivity delegate. It hands the same call list to
// everything it creates.
class Manager : public UIViewControllerTransitioningDelegate, public UIAdaptivePresentationControllerDelegate {
public:
    explicit Manager(std::shared_ptr<CustomCalls> calls) : calls_(std::move(calls)) {}
    // With none the custom style stays in force. A test sets another style to have the
    // presentation replaced.
    UIModalPresentationStyle adaptedStyle = UIModalPresentationStyle::none;
    std::shared_ptr<UIPresentationController> presentationControllerForPresented(
        const std::shared_ptr<UIViewController>& presented, const std::shared_ptr<UIViewController>& presenting,
        const std::shared_ptr<UIViewController>&) override {
        calls_->calls.push_back("presentationController");
        auto controller = std::make_shared<DimmingPresentation>(presented, presenting, calls_);
        // Relies on self having been filled in by the fixture; until then lock() gives null and no
        // adaptive style could be asked for.
        controller->setDelegate(self.lock());
        return controller;
    }
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForPresented(
        const std::shared_ptr<UIViewController>&, const std::shared_ptr<UIViewController>&,
        const std::shared_ptr<UIViewController>&) override {
        return std::make_shared<FadeAnimator>(true, calls_);
    }
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForDismissed(
        const std::shared_ptr<UIViewController>&) override {
        return std::make_shared<FadeAnimator>(false, calls_);
    }
    UIModalPresentationStyle adaptivePresentationStyle(const std::shared_ptr<UIPresentationController>&,
                                                       const UITraitCollection&) override {
        return adaptedStyle;
    }
    // Weak, because a strong pointer to itself would keep the manager alive for ever and break the
    // test on weak holding.
    std::weak_ptr<Manager> self;

private:
    std::shared_ptr<CustomCalls> calls_;
};

class CustomPresentation : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        root = controller("root");
        showRoot(root);
        manager = std::make_shared<Manager>(calls);
        // Can only be set once the shared pointer exists, and must be set before the first
        // presentation.
        manager->self = manager;
        card = controller("card");
        card->setModalPresentationStyle(UIModalPresentationStyle::custom);
        // The card doesn't keep its delegate alive, so the fixture's manager member has to hold it
        // for the length of the test.
        card->setTransitioningDelegate(manager);
    }
    std::shared_ptr<CustomCalls> calls = std::make_shared<CustomCalls>();
    std::shared_ptr<Manager> manager;
    std::shared_ptr<RecordingController> root;
    std::shared_ptr<RecordingController> card;
};

TEST_F(CustomPresentation, DelegateControllerAndAnimatorAreDrivenInThePlatformOrder) {
    bool presented = false;
    root->present(card, true, [&] { presented = true; });
    // The hook runs before the animator, so the dimming change is already registered with the
    // coordinator when the card's own animation starts.
    EXPECT_EQ(calls->calls, (CallLog{"presentationController", "presentationWillBegin", "animatePresentation"}));
    EXPECT_EQ(takeLog(), (CallLog{"card.viewDidLoad", "card.viewWillAppear"})) << "the presenter stays on screen";
    RunLoop::main().advance(0.15);
    // Halfway through the 0.3 seconds, alpha already reads as its end value, so the property can't
    // be used to measure progress.
    EXPECT_GT(calls->dimming->alpha(), 0.99) << "model values are final at once";
    EXPECT_FALSE(presented);
    RunLoop::main().advance(0.15);
    EXPECT_TRUE(presented);
    // Looks at the last entry only, which leaves room for containerLayout entries recorded while
    // the clock ran.
    EXPECT_EQ(calls->calls.back(), "presentationDidEnd");
    EXPECT_EQ(card->view()->frame(), window->bounds());
    EXPECT_EQ(root->view()->superview(), window);

    calls->calls.clear();
    bool dismissed = false;
    card->dismiss(true, [&] { dismissed = true; });
    EXPECT_EQ(calls->calls, (CallLog{"dismissalWillBegin", "animateDismissal"}));
    EXPECT_EQ(calls->dimming->alpha(), 0);
    RunLoop::main().advance(0.3);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(card->view()->superview(), nullptr);
    EXPECT_EQ(calls->dimming->window(), nullptr) << "the container leaves with the presentation";
}

TEST_F(CustomPresentation, ContainerLayoutFollowsTheWindowSize) {
    root->present(card, false);
    // Lets pending layout finish before the list is cleared, so that what is recorded next comes
    // from the resize.
    RunLoop::main().runUntilIdle();
    calls->calls.clear();
    window->setFrame(CGRect{0, 0, 844, 390});
    // Forces the layout now rather than waiting for a turn of the run loop.
    window->layoutIfNeeded();
    // Must be a fatal check, since front() on an empty vector is undefined.
    ASSERT_FALSE(calls->calls.empty());
    EXPECT_EQ(calls->calls.front(), "containerLayout");
    EXPECT_EQ(card->view()->frame(), (CGRect{0, 0, 844, 390}));
}

TEST_F(CustomPresentation, WithoutAnimationThereIsNoCoordinatorAndNoAnimator) {
    root->present(card, false);
    EXPECT_EQ(calls->calls, (CallLog{"presentationController", "presentationWillBegin", "presentationDidEnd"}));
    // Reached through the branch without a coordinator, which sets alpha to 1 directly.
    EXPECT_EQ(calls->dimming->alpha(), 1);
    // Both views sit side by side in the same container, though no animator ran to add the card.
    EXPECT_EQ(card->view()->superview(), calls->dimming->superview());
}

TEST_F(CustomPresentation, AnAdaptedStyleReplacesTheCustomPresentation) {
    manager->adaptedStyle = UIModalPresentationStyle::overFullScreen;
    root->present(card, true);
    RunLoop::main().advance(0.3);
    // The custom controller is still created, because it carries the delegate that is asked for
    // the style. Once overFullScreen replaces it, none of its hooks run and no fade animator is
    // used.
    EXPECT_EQ(calls->calls, (CallLog{"presentationController"}));
    EXPECT_EQ(root->presentedViewController(), card);
}

TEST_F(CustomPresentation, TheTransitioningDelegateIsHeldWeakly) {
    std::weak_ptr<Manager> weak = manager;
    // Drops the fixture's strong pointer. Both the manager's own self and the card's delegate
    // reference are weak, so the object must go at once and the card must then report null.
    manager.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(card->transitioningDelegate(), nullptr);
}

}  // namespace
