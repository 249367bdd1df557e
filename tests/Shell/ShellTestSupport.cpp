/*
 * Gives each shell test a fresh application and the means to show a screen in it. Set-up hooks the
 * log and the launch hold into the fixture's vectors, resets the shared services and empties the
 * stored defaults. Tests then put a screen in a window that the fixture owns, and tear-down lets
 * go of that window and drains the run loop.
 */
#include "ShellTestSupport.h"

#include "Platform/AVFoundation/AVAudioSession.h"
#include "Platform/AppTrackingTransparency/ATTrackingManager.h"
#include "Platform/Cloud/CloudServices.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/StoreKit/SKStoreReviewController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScene.h"
#include "Platform/UIKit/UISceneConfiguration.h"
#include "Platform/UIKit/UISceneDelegate.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"
#include "Src/Services/AnalyticConfig.h"
#include "Src/Services/DataManager.h"
#include "Src/Services/RemoteConfigManager.h"
#include "Src/Shell/AppDelegate.h"
#include "Src/Shell/CustomAlertManager.h"

void ShellTest::SetUp() {
    Log::setObserver([this](const std::string& line) { lines.push_back(line); });
    AppDelegate::launchHold() = [this](double seconds) { holds.push_back(seconds); };
    CustomAlertManager::isShowingNoInternetAlert = false;
    CustomAlertManager::isShowingFaceNotDetectedAlert = false;
    CustomAlertManager::isShowingSuccessAlert = false;
    UIScreen::main()->reset();
    startNewProcess();
    // The home is shared by the tests of this process: each starts from a fresh install.
    auto defaults = UserDefaults::standard();
    // Starting a new process does not erase stored values, so the keys are removed here, one by
    // one. A test that calls startNewProcess() itself therefore does not lose its defaults to this
    // loop.
    for (const auto& entry : defaults->dictionaryRepresentation()) defaults->removeObject(entry.first);
}

void ShellTest::TearDown() {
    window_.reset();
    UIApplication::resetShared();
    // Work still queued runs while the log observer is in place, so its lines land in a fixture
    // that still exists. The observer captures this and has to go before the fixture does.
    RunLoop::main().runUntilIdle();
    Log::setObserver(nullptr);
}

// Leaves the recorded lines and holds alone, so a test can compare what was logged before and
// after a restart.
void ShellTest::startNewProcess() {
    window_.reset();
    UIApplication::resetShared();
    UserDefaults::resetForTesting();
    RemoteConfigManager::shared().resetForTesting();
    DataManager::resetForTesting();
    CloudServices::resetForTesting();
    ATTrackingManager::resetForTesting();
    SKStoreReviewController::resetForTesting();
    AVAudioSession::sharedInstance()->resetForTesting();
}

void ShellTest::configureServices() {
    AnalyticConfig::configure();
    RemoteConfigManager::shared().setup();
}

// The root is set before the window becomes visible, and the run loop is drained last, so the
// screen has settled when this returns. The fixture keeps only the latest window: a second call
// replaces the first.
std::shared_ptr<UINavigationController> ShellTest::showInKeyWindow(const std::shared_ptr<UIViewController>& screen) {
    auto scene = UIApplication::shared()->connectWindowScene();
    window_ = UIWindow::make(scene);
    auto navigation = UINavigationController::make(screen);
    window_->setRootViewController(navigation);
    window_->makeKeyAndVisible();
    UIApplication::shared()->becomeActive();
    RunLoop::main().runUntilIdle();
    return navigation;
}

namespace {
// A second scene delegate class, so that scenes connected without the application
// delegate's configuration get none.
class BareSceneDelegate : public UIWindowSceneDelegate {};
UISCENE_DELEGATE_CLASS(BareSceneDelegate);
}  // namespace
