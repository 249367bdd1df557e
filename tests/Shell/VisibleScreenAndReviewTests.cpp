/*
 * Checks which screen counts as visible and how the app asks for a review, by the platform's card
 * or by its own. The first tests build windows and look up the key window and the screen on top.
 * The review tests trigger a request, move the run loop on, and then read the recorded platform
 * requests, the presented card and the stored answer. Requests are deferred, so nothing can be
 * read from them until the loop has run.
 */
#include "ShellTestSupport.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/StoreKit/SKReviewSheetView.h"
#include "Platform/StoreKit/SKStoreReviewController.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScene.h"
#include "Platform/UIKit/UIWindow.h"
#include "Src/Shell/BrellumDefaults.h"
#include "Src/Shell/CommonUtils.h"
#include "Src/Shell/OverlayViewController.h"
#include "Src/Shell/ReviewManager.h"
#include "Src/Shell/UIApplicationVisibleScreen.h"
#include "tests/Support/TouchSynthesis.h"

namespace {

using VisibleScreenTest = ShellTest;

TEST_F(VisibleScreenTest, VisibleScreenIsWhatThePlatformShowsOverTheRootNavigation) {
    auto editor = std::make_shared<UIViewController>();
    showInKeyWindow(editor);
    auto& app = *UIApplication::shared();
    EXPECT_EQ(topVisibleViewController(app), editor);

    auto sheet = std::make_shared<UIViewController>();
    editor->present(sheet, false);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(topVisibleViewController(app), sheet);
}

// Being visible is not enough: the first window is shown but never made key, so the lookup has to
// pass over it and return the second.
TEST_F(VisibleScreenTest, FirstKeyWindowIsFoundInOrderAndNeedsANavigationRoot) {
    auto& app = *UIApplication::shared();
    EXPECT_EQ(firstKeyWindow(app), nullptr);
    EXPECT_EQ(topVisibleViewController(app), nullptr);

    auto scene = app.connectWindowScene();
    auto first = UIWindow::make(scene);
    auto second = UIWindow::make(scene);
    first->setRootViewController(std::make_shared<UIViewController>());
    second->setRootViewController(std::make_shared<UIViewController>());
    first->setVisible(true);
    second->makeKeyAndVisible();
    EXPECT_EQ(firstKeyWindow(app), second);
    // Key, but its root is not a navigation controller.
    EXPECT_EQ(topVisibleViewController(app), nullptr);
}

TEST_F(VisibleScreenTest, StoreReviewGoesToTheActiveSceneOnALaterTurn) {
    requestReviewInCurrentScene();
    // No scene is connected yet. The loop is drained so that a request merely put off would show
    // up before the check.
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(SKStoreReviewController::requests().empty());

    showInKeyWindow(std::make_shared<UIViewController>());
    requestReviewInCurrentScene();
    // Still empty right after the call: the request is made on a later turn of the run loop, not
    // inside the call.
    EXPECT_TRUE(SKStoreReviewController::requests().empty());
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(SKStoreReviewController::requests().size(), 1u);
    EXPECT_EQ(SKStoreReviewController::requests()[0].lock(), UIApplication::shared()->connectedScenes().front());
}

// Looks only at the window's direct subviews, since the card is laid on the window itself. Views
// of other types fail the cast and are skipped. The window must not be null.
std::vector<std::shared_ptr<SKReviewSheetView>> reviewSheets(const std::shared_ptr<UIWindow>& window) {
    std::vector<std::shared_ptr<SKReviewSheetView>> sheets;
    for (const auto& view : window->subviews())
        if (auto sheet = std::dynamic_pointer_cast<SKReviewSheetView>(view)) sheets.push_back(sheet);
    return sheets;
}

// The platform's card lies on the window, not on the screens: nothing is presented, a
// second request while it shows adds none, a star turns "Not Now" into "Submit", and the
// button takes the card away.
TEST_F(VisibleScreenTest, StoreReviewCardLiesOnTheKeyWindowOnceAndGoesWithItsButton) {
    auto screen = std::make_shared<UIViewController>();
    showInKeyWindow(screen);
    auto window = UIWindow::keyWindow();
    auto scene = UIApplication::shared()->connectedScenes().front();
    SKStoreReviewController::requestReview(std::static_pointer_cast<UIWindowScene>(scene));
    SKStoreReviewController::requestReview(std::static_pointer_cast<UIWindowScene>(scene));
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    // Both requests are recorded even though only one card appears, so the count of requests says
    // nothing about the count of cards.
    EXPECT_EQ(SKStoreReviewController::requests().size(), 2u);
    const auto sheets = reviewSheets(window);
    ASSERT_EQ(sheets.size(), 1u);
    auto sheet = sheets.front();
    EXPECT_EQ(sheet->frame(), window->bounds());
    EXPECT_EQ(sheet->closeButton()->currentTitle(), std::string("Not Now"));

    // Touches go in through the window's sendEvent, so they have to find their target by position
    // as real ones do. Points are therefore converted to window coordinates first.
    TouchSynthesis touches(window, [window](const UIEvent& event) { window->sendEvent(event); });
    // The fourth of five stars, in the card's star row.
    auto stars = sheet->starsView();
    // With five equal stars each takes 0.2 of the width. The fourth spans 0.6 to 0.8, and 0.7 is
    // its middle.
    touches.tap(stars->convertTo(CGPoint{stars->bounds().width() * 0.7, stars->bounds().midY()}, window.get()));
    EXPECT_EQ(sheet->rating(), 4);
    EXPECT_EQ(sheet->closeButton()->currentTitle(), std::string("Submit"));

    auto button = sheet->closeButton();
    touches.tap(button->convertTo(CGPoint{button->bounds().midX(), button->bounds().midY()}, window.get()));
    EXPECT_TRUE(reviewSheets(window).empty());
}

class ReviewTest : public ShellTest {
protected:
    // Null when nothing is presented, and also when what is presented is not the app's own review
    // card.
    std::shared_ptr<OverlayViewController> presentedCard() {
        return std::dynamic_pointer_cast<OverlayViewController>(screen->presentedViewController());
    }
    void showScreen() { showInKeyWindow(screen); }
    // Made with the fixture but put in a window only by showScreen(), which a test has to call
    // before it expects a card.
    std::shared_ptr<UIViewController> screen = std::make_shared<UIViewController>();
};

TEST_F(ReviewTest, CardShowsTheReviewTextsAndItsAnswerIsKept) {
    showScreen();
    ReviewManager::showReviewPrompt();
    RunLoop::main().advance(1);
    auto card = presentedCard();
    ASSERT_NE(card, nullptr);
    card->loadViewIfNeeded();
    EXPECT_EQ(card->headerLabel.lock()->text(), "Help us improve!");
    EXPECT_EQ(card->okayButton.lock()->title(UIControlStateNormal), std::optional<std::string>("Leave Review"));
    EXPECT_EQ(card->cancelButton.lock()->title(UIControlStateNormal), std::optional<std::string>("I\u2019ll do it later"));
    // Counts UTF-8 bytes, not characters: the curly apostrophe takes three bytes, so 16 characters
    // make 18. A straight apostrophe would give 16.
    EXPECT_EQ(std::string("I\u2019ll do it later").size(), 18u);

    card->cancelPressed();
    RunLoop::main().advance(1);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(BrellumDefaults::shared().value(), "");

    // Putting the review off does not settle the matter, so the same call brings the card up a
    // second time. Only the okay button stores an answer and opens the review page.
    ReviewManager::showReviewPrompt();
    RunLoop::main().advance(1);
    card = presentedCard();
    ASSERT_NE(card, nullptr);
    card->okayPressed();
    RunLoop::main().advance(1);
    EXPECT_EQ(BrellumDefaults::shared().value(), "true");
    ASSERT_EQ(UIApplication::shared()->openedURLs().size(), 1u);
    EXPECT_EQ(UIApplication::shared()->openedURLs()[0].query(), std::optional<std::string>("action=write-review"));
    EXPECT_EQ(screen->presentedViewController(), nullptr);

    // Answered once: never again, whatever the string.
    BrellumDefaults::shared().setValue("x");
    ReviewManager::showReviewPrompt();
    RunLoop::main().advance(1);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(ReviewTest, RequestIfNeededAsksAtMostOncePerLaunch) {
    showScreen();
    // Answered earlier: only the platform's prompt can still appear.
    BrellumDefaults::shared().setValue("true");
    CommonUtils::shared().requestReviewIfNeeded();
    CommonUtils::shared().requestReviewIfNeeded();
    RunLoop::main().advance(1);
    // At most one rather than exactly one: when the app's own card is picked, the earlier answer
    // keeps it away and nothing appears at all.
    EXPECT_LE(SKStoreReviewController::requests().size(), 1u);
    EXPECT_EQ(screen->presentedViewController(), nullptr);

    // Over many launches both outcomes occur, each launch at most one.
    int platform = 0, cards = 0;
    // Takes back the answer set above, which would keep the app's own card from ever appearing in
    // the loop.
    BrellumDefaults::shared().setValue("");
    for (int launch = 0; launch < 40; ++launch) {
        SKStoreReviewController::resetForTesting();
        // Clearing this flag stands for a new launch. The window and screen stay as they are,
        // which startNewProcess() would not allow.
        UserDefaults::standard()->set(false, "IS_ALREADY_ASKED_FOR_RATING");
        CommonUtils::shared().requestReviewIfNeeded();
        CommonUtils::shared().requestReviewIfNeeded();
        RunLoop::main().advance(1);
        const bool card = presentedCard() != nullptr;
        const auto prompts = SKStoreReviewController::requests().size();
        // Two calls in one launch must give exactly one outcome, either a platform request or a
        // card. Over the loop the two totals therefore add up to 40.
        EXPECT_EQ(prompts + (card ? 1 : 0), 1u);
        platform += static_cast<int>(prompts);
        cards += card ? 1 : 0;
        if (card) {
            // The card has to be gone before the next round, or it would be counted again.
            // Cancelling is used because accepting would store an answer and end the cards for
            // good.
            presentedCard()->cancelPressed();
            RunLoop::main().advance(1);
        }
    }
    // Which outcome a launch gets is not fixed, so only the presence of both is checked. Were it
    // an even toss, 40 equal results would turn up once in 2^39 runs.
    EXPECT_GT(platform, 0);
    EXPECT_GT(cards, 0);
}

}  // namespace
