/*
 * Presents an overlay card over a plain screen in the key window and follows its custom transition
 * in and out. The card is made with a manager and a direction; its presentation controller owns
 * the dimming view and keeps the card at the container's size, and the direction decides where the
 * view goes on dismissal. Tests move the animations on with RunLoop::main().advance(), so they can
 * look at a state midway as well as at the end. The last three tests present nothing and question
 * the animator, the manager and a bare card directly.
 */
#include "ShellTestSupport.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIWindow.h"
#include "Src/Shell/OverlayViewController.h"
#include "Src/Shell/PresentationAnimator.h"
#include "Src/Shell/PresentationController.h"
#include "Src/Shell/PresentationManager.h"
#include "tests/Support/TouchSynthesis.h"

namespace {

class PresentationTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A screen has to be in a window before it can present another, so this comes before any
        // card.
        showInKeyWindow(screen);
    }
    // Only starts the animated presentation. A test that needs the card at rest must advance the
    // run loop past the 0.3 s transition itself.
    std::shared_ptr<OverlayViewController> presentCard(PresentationDirection direction) {
        auto card = OverlayViewController::make(manager, direction, "Title", "Text", "OK", "Later");
        screen->present(card, true);
        return card;
    }
    // The fixture owns the manager for the whole test, so it is still there when the card is
    // dismissed.
    std::shared_ptr<PresentationManager> manager = std::make_shared<PresentationManager>();
    std::shared_ptr<UIViewController> screen = std::make_shared<UIViewController>();
};

TEST_F(PresentationTest, CardIsDimmedFadedInAndCoversTheContainer) {
    auto card = presentCard(PresentationDirection::left);
    EXPECT_EQ(manager->direction, PresentationDirection::left);
    EXPECT_EQ(card->modalPresentationStyle(), UIModalPresentationStyle::custom);
    auto controller = std::dynamic_pointer_cast<PresentationController>(card->presentationController());
    ASSERT_NE(controller, nullptr);
    auto container = controller->containerView();
    ASSERT_NE(container, nullptr);
    // The dimming view has to be the rearmost subview: in front of the card it would cover the
    // card too.
    EXPECT_EQ(container->subviews().front(), controller->dimmingView());
    // Just past the 0.3 s of the transition, so both fades have ended.
    RunLoop::main().advance(0.31);
    EXPECT_EQ(controller->dimmingView()->alpha(), 1);
    EXPECT_EQ(card->view()->alpha(), 1);
    EXPECT_EQ(card->view()->frame(), container->bounds());

    // The card's own looks.
    auto cardView = card->stackContainerView.lock();
    EXPECT_EQ(cardView->layer()->cornerRadius(), 15);
    EXPECT_EQ(cardView->layer()->borderWidth(), 2);
    EXPECT_EQ(card->okayButton.lock()->layer()->cornerRadius(), 5);
    EXPECT_EQ(card->headerLabel.lock()->text(), "Title");
    EXPECT_EQ(card->detailsLabel.lock()->text(), "Text");

    // A bigger container re-lays the card on the next layout.
    container->setFrame({{0, 0}, {844, 390}});
    controller->containerViewWillLayoutSubviews();
    EXPECT_EQ(card->view()->frame(), (CGRect{{0, 0}, {844, 390}}));
}

TEST_F(PresentationTest, DismissalMovesTheViewAwayAndRemovesItAtTheEnd) {
    auto card = presentCard(PresentationDirection::bottom);
    RunLoop::main().advance(0.5);
    auto controller = std::dynamic_pointer_cast<PresentationController>(card->presentationController());
    auto view = card->view();
    card->cancelPressed();
    RunLoop::main().advance(0.1);
    // 0.1 s into the dismissal the view is still moving and must stay in the container. The
    // dimming view already reads 0, since an animated property takes its final value as soon as
    // the animation starts.
    EXPECT_NE(view->superview(), nullptr);
    EXPECT_EQ(controller->dimmingView()->alpha(), 0);
    // Makes 0.6 s in all, well past the transition's end, when the view is removed and the screen
    // lets go of the card.
    RunLoop::main().advance(0.5);
    EXPECT_EQ(view->superview(), nullptr);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(PresentationTest, TapOnTheDimmingViewDismisses) {
    auto card = presentCard(PresentationDirection::left);
    RunLoop::main().advance(0.5);
    auto controller = std::dynamic_pointer_cast<PresentationController>(card->presentationController());
    // The card's root lies over the dimming view; let touches reach the backdrop.
    card->view()->setUserInteractionEnabled(false);
    auto window = UIApplication::shared()->keyWindow();
    // The touches go through the window's sendEvent(), so the tap finds the dimming view as a real
    // one would, instead of a handler being called directly.
    TouchSynthesis touches(window, [window](const UIEvent& event) { window->sendEvent(event); });
    touches.tap({20, 20});
    RunLoop::main().advance(1);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(PresentationTest, DismissedFramesFollowTheDirection) {
    const CGRect presented{{0, 0}, {390, 844}};
    const CGRect container{{0, 0}, {390, 844}};
    struct Case {
        PresentationDirection direction;
        CGPoint origin;
    };
    // The view keeps clear of the container by moving one full width or height: left goes to x =
    // -390, right to x = 390, top to y = -844, bottom to y = 844. fullScreen leaves the same way
    // as bottom.
    for (const Case& c : {Case{PresentationDirection::left, {-390, 0}}, Case{PresentationDirection::top, {0, -844}},
                          Case{PresentationDirection::right, {390, 0}}, Case{PresentationDirection::bottom, {0, 844}},
                          Case{PresentationDirection::fullScreen, {0, 844}}}) {
        EXPECT_EQ(PresentationAnimator::dismissedFrame(presented, container, c.direction).origin, c.origin);
    }
    // The duration does not depend on the transition context, so null will do here.
    EXPECT_EQ(PresentationAnimator(PresentationDirection::left, true).transitionDuration(nullptr), 0.3);
}

TEST_F(PresentationTest, CompactHeightAdaptsOnlyWhenAsked) {
    const auto compact = UITraitCollection::withVerticalSizeClass(UIUserInterfaceSizeClass::compact);
    // The style none leaves the custom presentation as it is. With disableCompactHeight set, a
    // compact height changes it to overFullScreen, while a regular height still gives none.
    EXPECT_EQ(manager->adaptivePresentationStyle(nullptr, compact), UIModalPresentationStyle::none);
    manager->disableCompactHeight = true;
    EXPECT_EQ(manager->adaptivePresentationStyle(nullptr, compact), UIModalPresentationStyle::overFullScreen);
    EXPECT_EQ(manager->adaptivePresentationStyle(
                  nullptr, UITraitCollection::withVerticalSizeClass(UIUserInterfaceSizeClass::regular)),
              UIModalPresentationStyle::none);
}

TEST_F(PresentationTest, CardFromAnArchiveHasEmptyTexts) {
    // Built without make(), so no texts and no manager were given: the view must load all the
    // same, and the transitioning delegate stays null.
    auto card = std::make_shared<OverlayViewController>();
    card->loadViewIfNeeded();
    EXPECT_EQ(card->headerLabel.lock()->text(), "");
    EXPECT_EQ(card->cancelButton.lock()->title(UIControlStateNormal), std::optional<std::string>(""));
    EXPECT_EQ(card->transitioningDelegate(), nullptr);
}

}  // namespace
