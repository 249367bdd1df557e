/*
 * Runs whole launches with a real AppDelegate and checks what they leave in the user defaults, how
 * often they ask for tracking permission and which screen ends up at the root. A second start is
 * played by startNewProcess() followed by launch(): the stored defaults carry over, so the count
 * goes on from 1 to 2. The last three tests launch nothing and call the app and scene delegates
 * directly.
 */
#include "ShellTestSupport.h"

#include "Platform/AVFoundation/AVAudioSession.h"
#include "Platform/AppTrackingTransparency/ATTrackingManager.h"
#include "Platform/Cloud/CloudServices.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScene.h"
#include "Platform/UIKit/UISceneConfiguration.h"
#include "Platform/UIKit/UIWindow.h"
#include "Src/Shell/AppDelegate.h"
#include "Src/Shell/CommonConstants.h"
#include "Src/Shell/CommonUtils.h"
#include "LandingStandIn.h"
#include "OnboardingStandIn.h"
#include "Src/Shell/SceneDelegate.h"

namespace {

std::shared_ptr<UserDefaults> defaults() { return UserDefaults::standard(); }

// Gives the bottom of the navigation stack, not the visible screen: once onboarding has pushed the
// landing screen, this still returns the onboarding one. Null without a key window or when its
// root is no navigation controller. front() needs a stack with at least one screen.
std::shared_ptr<UIViewController> rootScreen() {
    auto window = UIApplication::shared()->keyWindow();
    if (!window) return nullptr;
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(window->rootViewController());
    return navigation ? navigation->viewControllers().front() : nullptr;
}

class LaunchTest : public ShellTest {
protected:
    void launch() {
        UIApplication::shared()->launch(std::make_shared<AppDelegate>());
        // Work the launch put on the main run loop has to finish before a test looks at the
        // results.
        RunLoop::main().runUntilIdle();
    }
};

TEST_F(LaunchTest, FirstLaunchCountsAndShowsOnboardingThenSecondShowsLanding) {
    // What had happened when permission was first asked for, and when the launch screen was held.
    struct Moment {
        std::int64_t launches;
        bool cloudConfigured;
        std::string audioCategory;
        std::size_t scenes;
    };
    std::vector<Moment> atTracking;
    // Copies the state at the moment of each request, so the order of the launch steps can be
    // checked afterwards. Entry 0 belongs to the request made within the launch sequence.
    ATTrackingManager::setRequestObserver([&] {
        atTracking.push_back({defaults()->integerForKey("LAUNCH_COUNT"), CloudServices::isConfigured(),
                              AVAudioSession::sharedInstance()->category(),
                              UIApplication::shared()->connectedScenes().size()});
    });
    // Stays at -1 if the hold never runs, which tells that apart from a hold that ran before any
    // request.
    int requestsAtHold = -1;
    AppDelegate::launchHold() = [&](double seconds) {
        holds.push_back(seconds);
        requestsAtHold = ATTrackingManager::requestCount();
    };
    // Both are set beforehand, so finding them false afterwards shows that the first launch
    // cleared them.
    defaults()->set(true, "review_session");
    defaults()->set(true, "IS_ALREADY_ASKED_FOR_RATING");

    launch();

    EXPECT_EQ(defaults()->integerForKey("LAUNCH_COUNT"), 1);
    EXPECT_TRUE(defaults()->boolForKey("SHOULD_SHOW_ONBOARDING"));
    EXPECT_FALSE(defaults()->boolForKey("IS_ALREADY_ASKED_FOR_RATING"));
    EXPECT_FALSE(defaults()->boolForKey("review_session"));
    // Asks for the object because boolForKey gives false for an absent key as well as for a stored
    // false.
    EXPECT_FALSE(defaults()->objectForKey("review_given").has_value());
    EXPECT_EQ(holds, std::vector<double>{1.0});
    // Once in the sequence, before the hold, and once more at the first activation.
    EXPECT_EQ(requestsAtHold, 1);
    EXPECT_EQ(ATTrackingManager::requestCount(), 2);
    ASSERT_FALSE(atTracking.empty());
    EXPECT_EQ(atTracking[0].launches, 1);
    EXPECT_TRUE(atTracking[0].cloudConfigured);
    EXPECT_EQ(atTracking[0].audioCategory, AVAudioSessionCategoryAmbient);
    // No scene had connected yet, so the first request came before there was a window.
    EXPECT_EQ(atTracking[0].scenes, 0u);
    EXPECT_NE(std::dynamic_pointer_cast<OnboardingStandIn>(rootScreen()), nullptr);

    // The user finishes onboarding: the landing screen is pushed and the flag stored.
    auto onboarding = std::dynamic_pointer_cast<OnboardingStandIn>(rootScreen());
    onboarding->finishOnboarding();
    // The push is animated; the extra second lets it end before the stack and the bar are checked.
    RunLoop::main().advance(1);
    auto navigation = onboarding->navigationController();
    EXPECT_NE(std::dynamic_pointer_cast<LandingStandIn>(navigation->topViewController()), nullptr);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_FALSE(defaults()->boolForKey("SHOULD_SHOW_ONBOARDING"));

    // Set once more, to show that a later launch clears it too and not just the first.
    defaults()->set(true, "review_session");
    startNewProcess();
    launch();
    EXPECT_EQ(defaults()->integerForKey("LAUNCH_COUNT"), 2);
    EXPECT_FALSE(defaults()->boolForKey("SHOULD_SHOW_ONBOARDING"));
    EXPECT_FALSE(defaults()->boolForKey("review_session"));
    EXPECT_NE(std::dynamic_pointer_cast<LandingStandIn>(rootScreen()), nullptr);
}

TEST_F(LaunchTest, OnboardingLeftUnfinishedIsShownAgain) {
    launch();
    startNewProcess();
    launch();
    EXPECT_EQ(defaults()->integerForKey("LAUNCH_COUNT"), 2);
    EXPECT_NE(std::dynamic_pointer_cast<OnboardingStandIn>(rootScreen()), nullptr);
}

TEST_F(LaunchTest, CountOfZeroOrBelowIsAFirstLaunch) {
    for (std::int64_t stored : {std::int64_t{0}, std::int64_t{-3}}) {
        startNewProcess();
        defaults()->set(stored, "LAUNCH_COUNT");
        // The flag starts out false, so the true below can only come from the launch. A stored 0
        // becomes 1 and -3 becomes -2: the count goes up by one as usual, and both still bring
        // onboarding.
        defaults()->set(false, "SHOULD_SHOW_ONBOARDING");
        launch();
        EXPECT_EQ(defaults()->integerForKey("LAUNCH_COUNT"), stored + 1);
        EXPECT_TRUE(defaults()->boolForKey("SHOULD_SHOW_ONBOARDING"));
    }
}

// Adding one to the largest 64-bit value would overflow, which is undefined for signed integers,
// so the count has to stay where it is.
TEST_F(LaunchTest, CounterAtItsLimitDoesNotWrap) {
    const auto limit = std::numeric_limits<std::int64_t>::max();
    defaults()->set(limit, "LAUNCH_COUNT");
    launch();
    EXPECT_EQ(defaults()->integerForKey("LAUNCH_COUNT"), limit);
}

TEST_F(LaunchTest, EveryActivationAsksForTrackingWhateverTheAnswer) {
    ATTrackingManager::setAnswer(ATTrackingManagerAuthorizationStatus::denied);
    launch();
    EXPECT_EQ(ATTrackingManager::requestCount(), 2);
    // Going to the background and back activates the app once more and adds one request, 2 to 3,
    // although the answer was a denial.
    UIApplication::shared()->enterBackground();
    UIApplication::shared()->enterForeground();
    EXPECT_EQ(ATTrackingManager::requestCount(), 3);
    EXPECT_NE(UIApplication::shared()->keyWindow(), nullptr);
}

TEST_F(LaunchTest, SceneConfigurationIsTheDefaultOneForTheSessionRole) {
    AppDelegate delegate;
    // A made-up role, so finding it in the configuration shows that it was taken from the session.
    auto session = std::make_shared<UISceneSession>("CustomRole", "s1");
    auto configuration = delegate.application(*UIApplication::shared(), session, UISceneConnectionOptions{});
    EXPECT_EQ(configuration->name(), std::optional<std::string>("Default Configuration"));
    EXPECT_EQ(configuration->role(), "CustomRole");
    EXPECT_NE(std::dynamic_pointer_cast<SceneDelegate>(configuration->makeDelegate()), nullptr);
}

TEST_F(LaunchTest, SceneThatIsNoWindowSceneGetsNoWindow) {
    auto delegate = std::make_shared<SceneDelegate>();
    // The session has the role of a window scene but the object is a plain UIScene: the delegate
    // has to go by the scene's type, not by its role.
    auto scene = std::make_shared<UIScene>(std::make_shared<UISceneSession>(UIWindowSceneSessionRoleApplication, "s"));
    delegate->scene(scene, scene->session(), UISceneConnectionOptions{});
    EXPECT_EQ(delegate->window(), nullptr);
}

TEST_F(LaunchTest, FirstScreenFollowsTheOnboardingFlag) {
    struct Case {
        std::optional<bool> flag;
        bool onboarding;
    };
    // The empty case removes the key: a flag that was never stored counts as false and leads to
    // the landing screen.
    for (const Case& c : {Case{true, true}, Case{false, false}, Case{std::nullopt, false}}) {
        startNewProcess();
        // Nothing is launched here, so the services are configured by hand before the root
        // controller is made.
        configureServices();
        if (c.flag) defaults()->set(*c.flag, "SHOULD_SHOW_ONBOARDING");
        else defaults()->removeObject("SHOULD_SHOW_ONBOARDING");
        auto navigation = SceneDelegate().makeRootViewController();
        auto root = navigation->viewControllers().front();
        // Checking for both types makes a root that is neither of them fail as well.
        EXPECT_EQ(std::dynamic_pointer_cast<OnboardingStandIn>(root) != nullptr, c.onboarding);
        EXPECT_EQ(std::dynamic_pointer_cast<LandingStandIn>(root) != nullptr, !c.onboarding);
        EXPECT_TRUE(navigation->isNavigationBarHidden());
    }
}

}  // namespace
