/*
 * Shows the sliding top banners on a screen in the key window and checks their look, timing and
 * one-at-a-time rule. CustomAlertManager adds each banner to the visible screen's view, and the
 * tests find it again by searching the subviews. A flag per kind blocks a second banner until the
 * first has left. Banner height depends on the window's safe area, so tests that check it set the
 * insets before showing anything.
 */
#include "ShellTestSupport.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"
#include "Src/Shell/CustomAlertManager.h"
#include "Src/Shell/CustomTopAlertView.h"

namespace {

class BannerTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        showInKeyWindow(screen);
    }
    // Keeps the order of the subviews, which runs from back to front, so a later entry lies above
    // an earlier one.
    std::vector<std::shared_ptr<CustomTopAlertView>> banners() {
        std::vector<std::shared_ptr<CustomTopAlertView>> found;
        for (auto& view : screen->view()->subviews())
            if (auto banner = std::dynamic_pointer_cast<CustomTopAlertView>(view)) found.push_back(banner);
        return found;
    }
    std::shared_ptr<UIViewController> screen = std::make_shared<UIViewController>();
};

bool sameColour(const UIColorRef& colour, int r, int g, int b) {
    // Colours are compared exactly, with each component worked out as n / 255.0. A missing colour
    // counts as different and is never dereferenced.
    return colour && *colour == *UIColor::make(r / 255.0, g / 255.0, b / 255.0, 1);
}

TEST_F(BannerTest, OneBannerOfAKindSlidesInRestsAndLeavesIn2_7Seconds) {
    // A phone without a notch.
    UIApplication::shared()->keyWindow()->setSafeAreaInsets(UIEdgeInsets{20, 0, 0, 0});
    CustomAlertManager::showNoInternetAlert();
    ASSERT_EQ(banners().size(), 1u);
    auto banner = banners().front();
    const CGFloat width = screen->view()->bounds().size.width;
    EXPECT_EQ(banner->frame(), (CGRect{{0, 0}, {width, 64}}));
    EXPECT_EQ(banner->alertLabel.lock()->text(), "No Internet Connection");
    EXPECT_TRUE(banner->alertImageView.lock()->isHidden());
    EXPECT_TRUE(sameColour(banner->backgroundColor(), 236, 247, 255));
    EXPECT_TRUE(sameColour(banner->alertLabel.lock()->textColor(), 11, 13, 15));
    EXPECT_EQ(banner->layer()->cornerRadius(), 16);
    // With y growing downwards, the two MaxY corners are the lower ones: only the edge facing the
    // screen is rounded.
    EXPECT_EQ(banner->layer()->maskedCorners(), unsigned(kCALayerMinXMaxYCorner | kCALayerMaxXMaxYCorner));

    RunLoop::main().advance(1);
    // The first banner is still at rest one second in, so this call has to be ignored and the
    // count stays at 1.
    CustomAlertManager::showNoInternetAlert();
    EXPECT_EQ(banners().size(), 1u);
    // The clock now stands at 2.2 s, which is 0.7 + 1.5. The frame already holds its final
    // position of -64 when the slide begins, while the view stays attached until the slide ends.
    RunLoop::main().advance(1.2);
    // 0.7 s in and 1.5 s still: now sliding out.
    EXPECT_EQ(banner->frame().origin.y, -64);
    EXPECT_EQ(banner->superview(), screen->view());
    // This makes 2.8 s, just past the full 2.7 s, so the view is removed and its flag cleared. The
    // kind can then be shown again.
    RunLoop::main().advance(0.6);
    EXPECT_TRUE(banners().empty());
    EXPECT_FALSE(CustomAlertManager::isShowingNoInternetAlert);
    CustomAlertManager::showNoInternetAlert();
    EXPECT_EQ(banners().size(), 1u);
}

TEST_F(BannerTest, KindsAreGuardedSeparatelyAndTheLaterLiesOnTop) {
    CustomAlertManager::showNoInternetAlert();
    CustomAlertManager::showFaceNotDetectedAlert();
    CustomAlertManager::showSuccessAlert();
    auto shown = banners();
    // The entries are indexed below, so a missing banner has to end the test here.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1]->alertLabel.lock()->text(), "Face has not been detected");
    EXPECT_EQ(shown[2]->alertLabel.lock()->text(), "Success");
    EXPECT_FALSE(shown[2]->alertImageView.lock()->isHidden());
    EXPECT_TRUE(sameColour(shown[2]->backgroundColor(), 0, 255, 0));
    EXPECT_TRUE(sameColour(shown[2]->alertLabel.lock()->textColor(), 11, 13, 15));
    RunLoop::main().advance(3);
    EXPECT_TRUE(banners().empty());
}

TEST_F(BannerTest, NotchMakesTheBanner84PointsHigh) {
    UIApplication::shared()->keyWindow()->setSafeAreaInsets(UIEdgeInsets{47, 0, 34, 0});
    // A top inset of 47 gives 84 and one of 20 gives 64. The height is read from the window at the
    // time of the call, as the second check after the change shows.
    EXPECT_EQ(CustomAlertManager().bannerHeight(), 84);
    CustomAlertManager::showFaceNotDetectedAlert();
    EXPECT_EQ(banners().front()->frame().size.height, 84);
    UIApplication::shared()->keyWindow()->setSafeAreaInsets(UIEdgeInsets{20, 0, 0, 0});
    EXPECT_EQ(CustomAlertManager().bannerHeight(), 64);
}

TEST_F(BannerTest, WithoutAVisibleScreenNothingIsShownAndTheKindStaysFree) {
    // Done after the fixture has set up its window, so the manager finds no screen to use. Had the
    // flag been set before that check, no banner would ever leave to clear it.
    UIApplication::resetShared();
    CustomAlertManager::showNoInternetAlert();
    EXPECT_FALSE(CustomAlertManager::isShowingNoInternetAlert);
}

}  // namespace
