/*
 * Follows the onboarding pages from the first layout to the landing screen: their texts and media,
 * the ways to reach another page, and how onboarding finishes. The tests drive the controller
 * through its buttons, through didChangePage, or through the page list's scroll callbacks, then
 * use settle to let scrolling, videos and timers proceed. Page number, playing row, button title
 * and pulse timer have to agree after each move, so several tests check them together.
 */
#include "OnboardingTestSupport.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Src/Landing/BrellumCategories.h"
#include "Src/Landing/NewLandingViewController.h"

namespace {

TEST(BrellumCategoriesTest, PagesHaveTheirHeadlinesAndButtonTexts) {
    struct Case {
        int raw;
        const char* title;
        const char* button;
    };
    // The trailing spaces belong to the button texts. Raw value 3 is a valid category with empty
    // texts, although the screen shows three pages; 4 and -1 give no category.
    for (const Case& c : {Case{0, "Remove unwanted\nobjects from photo", "Next "},
                          Case{1, "Create stylish\nportrait", "Next "},
                          Case{2, "Apply cool double\nexposure effect", "Get started "}, Case{3, "", ""}}) {
        auto category = brellumCategory(c.raw);
        ASSERT_TRUE(category);
        EXPECT_EQ(static_cast<int>(*category), c.raw);
        EXPECT_EQ(title(*category), c.title);
        EXPECT_EQ(buttonTitle(*category), c.button);
    }
    EXPECT_FALSE(brellumCategory(4));
    EXPECT_FALSE(brellumCategory(-1));
}

TEST_F(OnboardingTest, FirstLayoutPlaysTheFirstPageWithItsOwnMedia) {
    auto first = page(0);
    ASSERT_NE(first, nullptr);
    // The label counts from 1 while rows count from 0.
    EXPECT_EQ(first->cellNo.lock()->text(), "1");
    EXPECT_EQ(first->imageName, std::optional<std::string>("Frame1.jpg"));
    EXPECT_NE(first->firstFrame.lock()->image(), nullptr);
    auto player = first->videoPlayerView.lock();
    EXPECT_EQ(player->getAVPlayerItem()->asset()->url().lastPathComponent(), "onboarding1.mp4");
    EXPECT_TRUE(player->boolShouldPauseAtEnd);
    EXPECT_EQ(playingRows(), std::vector<int>{0});
    EXPECT_EQ(pages()->frameSize->width, onboarding->view()->frame().size.width);
    EXPECT_EQ(pages()->categoryModels.size(), 3u);
}

TEST_F(OnboardingTest, NextAndSwitchPhotoWalkToTheLastPageWhichPulses) {
    press(onboarding->nextButton);
    // Half a second lets the move to the next page end, so that the new page's video is the one
    // playing.
    settle(0.5);
    EXPECT_EQ(onboarding->currentPageNumber, 1);
    EXPECT_FALSE(onboarding->closeButton.lock()->isHidden());
    EXPECT_EQ(onboarding->nextButton.lock()->title(UIControlStateNormal), std::optional<std::string>("Next "));
    EXPECT_EQ(onboarding->pageController.lock()->currentPage(), 1);
    EXPECT_EQ(playingRows(), std::vector<int>{1});
    EXPECT_EQ(page(1)->imageName, std::optional<std::string>("Frame2.jpg"));

    onboarding->switchPhotoAction(*onboarding->nextButton.lock());
    settle(0.5);
    EXPECT_EQ(onboarding->currentPageNumber, 2);
    // The close button is available until the last page, where it is hidden and the next button
    // offers to get started.
    EXPECT_TRUE(onboarding->closeButton.lock()->isHidden());
    EXPECT_FALSE(onboarding->newLabelText.lock()->isHidden());
    EXPECT_EQ(onboarding->onboardingLabel.lock()->text(), "Apply cool double\nexposure effect");
    EXPECT_EQ(onboarding->nextButton.lock()->title(UIControlStateNormal), std::optional<std::string>("Get started "));
    EXPECT_TRUE(onboarding->timer->isValid());
    EXPECT_DOUBLE_EQ(onboarding->timer->timeInterval(), 2.4);
    EXPECT_EQ(playingRows(), std::vector<int>{2});

    // The pulse is sent 2.4 s after the page became current (0.5 s have passed); its shrink,
    // delayed by 2 s, takes the model value at once, and the way back follows 2.2 s later.
    auto next = onboarding->nextButton.lock();
    // 0.5 + 1.85 = 2.35 s, just short of the timer's 2.4 s, so the button is still at rest. At
    // rest its a is -1, which mirrors it horizontally; the shrink has to keep that sign and gives
    // -0.95.
    settle(1.85);
    EXPECT_DOUBLE_EQ(next->transform().a, -1);
    settle(0.1);
    EXPECT_DOUBLE_EQ(next->transform().a, -0.95);
    EXPECT_DOUBLE_EQ(next->transform().d, 0.95);
    // This reaches 4.65 s, past the way back at 2.4 + 2.2 = 4.6 s and before a second interval
    // would end at 4.8 s.
    settle(2.2);
    EXPECT_DOUBLE_EQ(next->transform().a, -1);
}

TEST_F(OnboardingTest, SwipingBackFromTheLastPageStopsThePulse) {
    onboarding->didChangePage(2);
    // Holds on to the last page's timer, since the controller's own member may point to another
    // one after the next change. Both must be invalid, or the button would go on pulsing on an
    // earlier page.
    auto pulse = onboarding->timer;
    onboarding->didChangePage(1);
    EXPECT_FALSE(pulse->isValid());
    EXPECT_FALSE(onboarding->timer->isValid());
    EXPECT_FALSE(onboarding->closeButton.lock()->isHidden());
    EXPECT_TRUE(onboarding->newLabelText.lock()->isHidden());
    EXPECT_EQ(onboarding->nextButton.lock()->title(UIControlStateNormal), std::optional<std::string>("Next "));
}

TEST_F(OnboardingTest, PageVideoEndMovesOnButNotPastTheLastPageNorWhileDragging) {
    settle(3.1);  // the first page's 3 s video ends
    settle(0.5);
    EXPECT_EQ(onboarding->currentPageNumber, 1);
    EXPECT_EQ(playingRows(), std::vector<int>{1});

    // While the user drags, no page plays, and a video end reported in that time must not move the
    // page under the finger.
    pages()->scrollViewWillBeginDragging(*pages());
    EXPECT_TRUE(playingRows().empty());
    pages()->playerReachEnd();
    EXPECT_EQ(onboarding->currentPageNumber, 1);
    // With false no deceleration follows, so this callback has to end the drag and resume the page
    // by itself.
    pages()->scrollViewDidEndDragging(*pages(), false);
    EXPECT_FALSE(pages()->isUserDragging);
    EXPECT_EQ(playingRows(), std::vector<int>{1});

    onboarding->didChangePage(2);
    settle(0.5);
    // The last page's video runs out here. It stops at its end, the page number stays 2, and
    // onboarding does not finish without a press: the navigation stack still holds one controller.
    settle(3.1);
    EXPECT_EQ(onboarding->currentPageNumber, 2);
    auto last = page(2)->videoPlayerView.lock();
    EXPECT_FALSE(last->isPlayerActive);
    EXPECT_NEAR(CMTimeGetSeconds(last->getCurrentTime()), CMTimeGetSeconds(last->getAVPlayerItem()->duration()), 1e-6);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(OnboardingTest, VisiblePageRoundsUpWhileTheSettledPageTruncates) {
    const CGFloat width = pages()->frame().size.width;
    // An offset of 1.5 pages separates the two rules: rounding gives page 2, truncating gives page
    // 1. The console line carries the rounded number, while the controller gets the truncated one.
    pages()->setContentOffset({width * 1.5, 0});
    settle();
    std::vector<std::string> lines;
    Log::setObserver([&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(pages()->visiblePage(), 2);
    pages()->scrollViewDidEndDecelerating(*pages());
    // The observer refers to the local vector, so it has to be removed before the vector goes out
    // of scope.
    Log::setObserver({});
    EXPECT_EQ(onboarding->currentPageNumber, 1);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "lkl: 2"), lines.end());
}

TEST_F(OnboardingTest, SelectingAPageOnlyWritesItsLine) {
    std::vector<std::string> lines;
    Log::setObserver([&](const std::string& line) { lines.push_back(line); });
    pages()->didSelectItemAt(*pages(), IndexPath(0, 0));
    Log::setObserver({});
    EXPECT_EQ(lines, std::vector<std::string>{"0 No. Cell selected"});
    EXPECT_EQ(onboarding->currentPageNumber, 0);
}

TEST_F(OnboardingTest, CloseFinishesAtOnceAndFinishingTwicePushesOnce) {
    press(onboarding->closeButton);
    EXPECT_FALSE(UserDefaults::standard()->boolForKey("SHOULD_SHOW_ONBOARDING"));
    // These presses come before the clock moves, while the first finish may still be under way. A
    // second push would leave three controllers instead of onboarding plus landing.
    press(onboarding->nextButton);
    press(onboarding->closeButton);
    settle(1);
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_NE(std::dynamic_pointer_cast<NewLandingViewController>(navigation->topViewController()), nullptr);
    // The pages below the landing screen stay quiet, also when the application comes back.
    NotificationCenter::defaultCenter().post(UIApplicationDidBecomeActiveNotification);
    settle(0.5);
    EXPECT_TRUE(playingRows().empty());
    EXPECT_FALSE(onboarding->timer->isValid());
}

TEST_F(OnboardingTest, GetStartedOnTheLastPageFinishes) {
    onboarding->didChangePage(2);
    // On the last page the next button finishes onboarding instead of turning the page.
    press(onboarding->nextButton);
    settle(1);
    EXPECT_TRUE(onboarding->isFinished());
    EXPECT_FALSE(onboarding->timer->isValid());
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_FALSE(UserDefaults::standard()->boolForKey("SHOULD_SHOW_ONBOARDING"));
}

}  // namespace
