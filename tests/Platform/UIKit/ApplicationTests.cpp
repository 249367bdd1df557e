/*
 * Launches a small application through delegates registered by class name and checks the order in
 * which everyone is told. The application delegate, scene delegate, recording controller and a
 * notification observer all write to one log, so a single list shows how their calls interleave.
 * The fixture empties the log before each test, and tests empty it again between steps to compare
 * one transition at a time. Further tests cover background tasks, opened URLs, the runner and the
 * launch screen.
 */
#include "ControllerTestSupport.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplicationMain.h"
#include "Platform/UIKit/UILaunchScreen.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScene.h"
#include "Platform/UIKit/UISceneConfiguration.h"
#include "Platform/UIKit/UISceneDelegate.h"

#include <thread>

namespace {

// The log is global because the delegates can be created from their class names alone, with no way
// to hand them one. It is a shared pointer so that the recording controller can hold the same log.
std::shared_ptr<CallLog> launchLog = std::make_shared<CallLog>();

class TestAppDelegate : public UIApplicationDelegate {
public:
    bool application(UIApplication&, const UIApplicationLaunchOptions&) override {
        launchLog->push_back("didFinishLaunching");
        return true;
    }
    // Called while a scene connects. The role comes from the session, and the class name must
    // match the scene delegate registered below.
    std::shared_ptr<UISceneConfiguration> application(UIApplication&, const std::shared_ptr<UISceneSession>& session,
                                                      const UISceneConnectionOptions&) override {
        launchLog->push_back("configurationForConnecting");
        auto configuration = std::make_shared<UISceneConfiguration>("Default Configuration", session->role());
        configuration->setDelegateClass("TestSceneDelegate");
        return configuration;
    }
    using UIApplicationDelegate::application;
    void applicationDidBecomeActive(UIApplication&) override { launchLog->push_back("applicationDidBecomeActive"); }
    void applicationDidEnterBackground(UIApplication&) override { launchLog->push_back("applicationDidEnterBackground"); }
    void applicationWillTerminate(UIApplication&) override { launchLog->push_back("applicationWillTerminate"); }
};
// Registers the class under its name, which is how the tests and the main function find it from a
// string.
UIAPPLICATION_DELEGATE_CLASS(TestAppDelegate);

class TestSceneDelegate : public UIWindowSceneDelegate {
public:
    void scene(const std::shared_ptr<UIScene>& scene, const std::shared_ptr<UISceneSession>&,
               const UISceneConnectionOptions&) override {
        launchLog->push_back("willConnect");
        auto windowScene = std::dynamic_pointer_cast<UIWindowScene>(scene);
        // A scene that is not a window scene is logged but gets no window.
        if (!windowScene) return;
        window_ = UIWindow::make(windowScene);
        auto navigation = UINavigationController::make(std::make_shared<RecordingController>("first", launchLog));
        // The launch test looks for this hidden bar through the key window, which shows that this
        // very controller tree was installed.
        navigation->navigationBar()->setHidden(true);
        window_->setRootViewController(navigation);
        // Comes after the root controller is set, so the window first shows with its content in
        // place.
        window_->makeKeyAndVisible();
    }
    void sceneWillEnterForeground(const std::shared_ptr<UIScene>&) override { launchLog->push_back("sceneWillEnterForeground"); }
    void sceneDidBecomeActive(const std::shared_ptr<UIScene>&) override { launchLog->push_back("sceneDidBecomeActive"); }
    void sceneWillResignActive(const std::shared_ptr<UIScene>&) override { launchLog->push_back("sceneWillResignActive"); }
    void sceneDidEnterBackground(const std::shared_ptr<UIScene>&) override { launchLog->push_back("sceneDidEnterBackground"); }
    void sceneDidDisconnect(const std::shared_ptr<UIScene>&) override { launchLog->push_back("sceneDidDisconnect"); }
    std::shared_ptr<UIWindow> window() const override { return window_; }

private:
    // Holds the window for as long as the delegate lives and is what the accessor above returns.
    std::shared_ptr<UIWindow> window_;
};
UISCENE_DELEGATE_CLASS(TestSceneDelegate);

class Application : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        launchLog->clear();
        // With no sender given, the observer hears this notification from any object.
        observer = NotificationCenter::defaultCenter().addObserver(
            UIApplicationDidBecomeActiveNotification, nullptr, nullptr,
            [](const Notification&) { launchLog->push_back("didBecomeActiveNotification"); });
    }
    void TearDown() override {
        // Without this, each test would leave an observer behind in the shared centre, and later
        // logs would hold the entry several times.
        NotificationCenter::defaultCenter().removeObserver(observer);
        ControllerTest::TearDown();
    }
    std::shared_ptr<NotificationObserverToken> observer;
};

TEST_F(Application, LaunchConnectsTheSceneFromTheDelegatesConfiguration) {
    auto application = UIApplication::shared();
    application->launch(UIApplication::makeDelegate("TestAppDelegate"));
    // No loop turn is needed: the list is complete when launch returns. The controller appears
    // while the scene connects, before the scene enters the foreground, and the notification
    // follows the delegate's own call.
    EXPECT_EQ(*launchLog, (CallLog{"didFinishLaunching", "configurationForConnecting", "willConnect",
                                   "first.didMoveToParent", "first.viewDidLoad", "first.viewWillAppear", "first.viewDidAppear",
                                   "sceneWillEnterForeground", "sceneDidBecomeActive", "applicationDidBecomeActive",
                                   "didBecomeActiveNotification"}));
    EXPECT_EQ(application->applicationState(), UIApplicationState::active);
    ASSERT_EQ(application->connectedScenes().size(), 1u);
    auto scene = std::dynamic_pointer_cast<UIWindowScene>(application->connectedScenes()[0]);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->activationState(), UISceneActivationState::foregroundActive);
    EXPECT_EQ(scene->session()->configuration()->name(), std::optional<std::string>("Default Configuration"));
    ASSERT_EQ(application->windows().size(), 1u);
    EXPECT_EQ(application->keyWindow(), application->windows()[0]);
    EXPECT_TRUE(application->keyWindow()->isKeyWindow());
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(application->keyWindow()->rootViewController());
    ASSERT_NE(navigation, nullptr);
    EXPECT_TRUE(navigation->navigationBar()->isHidden());
}

TEST_F(Application, BackgroundForegroundAndTerminationAreToldInOrder) {
    auto application = UIApplication::shared();
    application->launch(std::make_shared<TestAppDelegate>());
    // Drops the launch entries, so the next comparison holds the move to the background alone.
    launchLog->clear();
    application->enterBackground();
    // The scene is told before the application.
    EXPECT_EQ(*launchLog, (CallLog{"sceneWillResignActive", "sceneDidEnterBackground", "applicationDidEnterBackground"}));
    EXPECT_EQ(application->applicationState(), UIApplicationState::background);
    launchLog->clear();
    application->enterForeground();
    EXPECT_EQ(*launchLog, (CallLog{"sceneWillEnterForeground", "sceneDidBecomeActive", "applicationDidBecomeActive",
                                   "didBecomeActiveNotification"}));
    launchLog->clear();
    application->terminate();
    // Termination from the foreground resigns the scene but does not pass through the background,
    // and the scene is disconnected last.
    EXPECT_EQ(*launchLog, (CallLog{"sceneWillResignActive", "applicationWillTerminate", "sceneDidDisconnect"}));
    EXPECT_TRUE(application->connectedScenes().empty());
}

// The host's quit: at once without a task, else on the main loop once the last one has ended,
// also when a worker ends it.
TEST_F(Application, AQuitWaitsForEveryBackgroundTask) {
    auto application = UIApplication::shared();
    int quits = 0;
    // With no task running, the callback is called before this returns.
    application->whenBackgroundTasksEnd([&] { ++quits; });
    EXPECT_EQ(quits, 1);

    const auto first = application->beginBackgroundTask();
    const auto second = application->beginBackgroundTask();
    EXPECT_NE(first, second);
    EXPECT_NE(first, UIBackgroundTaskInvalid);
    application->whenBackgroundTasksEnd([&] { ++quits; });
    // One of the two tasks is still open, so the quit stays pending even after the loop has run.
    application->endBackgroundTask(first);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(quits, 1);
    // The join makes sure the last task has ended before the next check. The count must still be
    // 1, because the worker may only queue the callback for the main loop.
    std::thread([&] { application->endBackgroundTask(second); }).join();
    EXPECT_EQ(quits, 1) << "the quit goes on on the main thread";
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(quits, 2);
}

TEST_F(Application, OpenedURLsAreRecordedAndAnsweredOnALaterTurn) {
    auto application = UIApplication::shared();
    auto settings = URL::string(UIApplication::openSettingsURLString());
    ASSERT_TRUE(settings);
    bool answered = false;
    // The answer must not come during this call, so the flag is still false on the next line.
    application->open(*settings, {}, [&](bool success) { answered = success; });
    EXPECT_FALSE(answered);
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(answered);
    EXPECT_EQ(application->openedURLs(), (std::vector<URL>{*settings}));
    application->setIdleTimerDisabled(true);
    EXPECT_TRUE(application->isIdleTimerDisabled());
}

TEST_F(Application, MainLaunchesTheNamedDelegateAndHandsOverToTheRunner) {
    UIApplication* ran = nullptr;
    UIApplication::setRunner([&](UIApplication& application) {
        // Noted inside the runner, so the checks below can show that it was handed the shared
        // application.
        ran = &application;
        return 7;
    });
    // The main function passes the runner's result on as its own, hence the 7.
    EXPECT_EQ(UIApplicationMain(0, nullptr, std::nullopt, std::string("TestAppDelegate")), 7);
    // The runner refers to a local variable of this test, so it must not stay installed after it.
    UIApplication::setRunner(nullptr);
    EXPECT_EQ(ran, UIApplication::shared().get());
    // The delegate was made from its name alone, and the launch was done by the time the runner
    // had the application.
    EXPECT_NE(std::dynamic_pointer_cast<TestAppDelegate>(ran->delegate()), nullptr);
    EXPECT_EQ(ran->applicationState(), UIApplicationState::active);
}

TEST_F(Application, TheLaunchScreenIsUpBeforeTheLaunchCodeRuns) {
    launchLog->clear();
    std::shared_ptr<UIWindow> launchWindow;
    UILaunchScreen::setPresenter([&] {
        launchLog->push_back("launch screen");
        // The launch window is made inside the presenter, so its log entry marks when the launch
        // screen goes up.
        launchWindow = UILaunchScreen::makeWindow();
    });
    UIApplication::setRunner([](UIApplication&) { return 0; });
    UIApplicationMain(0, nullptr, std::nullopt, std::string("TestAppDelegate"));
    // Both hooks are removed before the first assertion: a failing one leaves the test at once,
    // and the presenter refers to locals that would then be gone.
    UIApplication::setRunner(nullptr);
    UILaunchScreen::setPresenter(nullptr);
    // Guards the two index reads that follow.
    ASSERT_GE(launchLog->size(), 2u);
    EXPECT_EQ((*launchLog)[0], "launch screen");
    EXPECT_EQ((*launchLog)[1], "didFinishLaunching");
    // The bundle's launch screen: its colour behind the icon, the icon at its size in the middle.
    ASSERT_TRUE(launchWindow);
    auto view = launchWindow->rootViewController()->view();
    EXPECT_EQ(view->frame(), UIScreen::main()->bounds());
    // The icon is the only subview; the colour belongs to the view itself.
    ASSERT_EQ(view->subviews().size(), 1u);
    const CGRect icon = view->subviews()[0]->frame();
    EXPECT_EQ(icon.size, (CGSize{256, 256}));
    EXPECT_EQ(icon.midX(), view->bounds().midX());
    EXPECT_EQ(icon.midY(), view->bounds().midY());
    EXPECT_NE(UIWindow::keyWindow(), launchWindow) << "the application's own window took over";
}

TEST_F(Application, AConfigurationWithoutAClassUsesTheOneRegisteredSceneDelegate) {
    // No delegate class is set here, so the configuration has to fall back on the registered one.
    // That works while exactly one scene delegate is registered in the test program.
    UISceneConfiguration configuration("Default Configuration", UIWindowSceneSessionRoleApplication);
    EXPECT_NE(std::dynamic_pointer_cast<TestSceneDelegate>(configuration.makeDelegate()), nullptr);
}

TEST_F(Application, AnUnknownDelegateClassStops) {
    // An unknown name must end the process rather than give back an empty delegate, and the
    // message must contain the name that was not found.
    EXPECT_DEATH(UIApplication::makeDelegate("NoSuchDelegate"), "NoSuchDelegate");
}

}  // namespace
