/*
 * Runs the launch steps in a fixed order, then keeps the calling thread waiting before it reports
 * success. Stale files go first, and the launch counter and flags are written to the user defaults
 * before the services are set up. An observer registered on the way repeats the tracking request
 * at each later activation. Window scenes get their configuration from a separate callback that
 * names the delegate class.
 */
#include "Src/Shell/AppDelegate.h"

#include "Platform/AVFoundation/AVAudioSession.h"
#include "Platform/AppTrackingTransparency/ATTrackingManager.h"
#include "Platform/Foundation/DurableFile.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIScene.h"
#include "Platform/UIKit/UISceneConfiguration.h"
#include "Src/Services/AnalyticConfig.h"
#include "Src/Services/DataManager.h"
#include "Src/Services/Downloader.h"
#include "Src/Services/RemoteConfigManager.h"
#include "Src/Shell/CommonConstants.h"
#include "Src/Shell/CommonUtils.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

UIAPPLICATION_DELEGATE_CLASS(AppDelegate);

// Returns a reference to the one stored function, so assigning to the result replaces the hold; an
// empty function skips it. The default blocks its thread: 1.0 s becomes 1000 ms.
std::function<void(double)>& AppDelegate::launchHold() {
    static std::function<void(double)> hold = [](double seconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::llround(seconds * 1000)));
    };
    return hold;
}

bool AppDelegate::application(UIApplication&, const UIApplicationLaunchOptions&) {
    // What a sudden stop of the last run left half-written goes first.
    DurableFile::removeStaleTemporaries(FileManager::defaultManager().homeDirectory(), true);
    Downloader::removeUnresumableDownloads();
    setAudioSession();
    countLaunch();
    resetLaunchFlags();
    observeActivation();
    AnalyticConfig::configure();
    requestTrackingPermission();
    RemoteConfigManager::shared().setup();
    DataManager::shared();
    if (auto& hold = launchHold()) hold(kLaunchHoldSeconds);
    return true;
}

std::shared_ptr<UISceneConfiguration> AppDelegate::application(UIApplication&,
                                                               const std::shared_ptr<UISceneSession>& session,
                                                               const UISceneConnectionOptions&) {
    auto configuration = std::make_shared<UISceneConfiguration>("Default Configuration", session->role());
    // What the scene manifest declares for this configuration, so that it holds without one.
    configuration->setDelegateClass("SceneDelegate");
    return configuration;
}

void AppDelegate::application(UIApplication&, const std::vector<std::shared_ptr<UISceneSession>>&) {}

void AppDelegate::didBecomeActive() { requestTrackingPermission(); }

void AppDelegate::requestTrackingPermission() {
    ATTrackingManager::requestTrackingAuthorization([](ATTrackingManagerAuthorizationStatus) {});
}

void AppDelegate::setAudioSession() {
    std::string error;
    // Without the ambient category sounds still play; the launch goes on.
    if (!AVAudioSession::sharedInstance()->setCategory(AVAudioSessionCategoryAmbient, &error))
        Log::print("Audio session: " + error);
}

// A missing counter reads as 0, so the first launch stores 1 and turns the onboarding flag on. The
// second reads 1, stores 2 and leaves that flag as it finds it.
void AppDelegate::countLaunch() {
    auto defaults = UserDefaults::standard();
    const std::int64_t launches = defaults->integerForKey(CommonConstants::launchCountKey());
    // A counter at its limit stays there rather than wrapping round.
    const std::int64_t next = launches == std::numeric_limits<std::int64_t>::max() ? launches : launches + 1;
    defaults->set(next, CommonConstants::launchCountKey());
    if (launches < 1) defaults->set(true, CommonConstants::shouldShowOnboardingKey());
}

// Clearing the rating flag re-arms CommonUtils::shouldAskForRating for this run. Of the session
// keys, just those in sessionKeys are cleared, so review_given is left alone here.
void AppDelegate::resetLaunchFlags() {
    UserDefaults::standard()->set(false, CommonConstants::alreadyAskedForRatingKey());
    for (const auto& key : CommonConstants::sessionKeys()) CommonUtils::shared().clearFlag(key);
}

void AppDelegate::observeActivation() {
    // The delegate must already be owned by a shared_ptr, or shared_from_this throws. The handler
    // holds a weak pointer, so it doesn't keep the delegate alive, and a notification that comes
    // after its end does nothing.
    std::weak_ptr<AppDelegate> weak = std::static_pointer_cast<AppDelegate>(shared_from_this());
    NotificationCenter::defaultCenter().addObserver(
        weak,
        [weak](const Notification&) {
            if (auto self = weak.lock()) self->didBecomeActive();
        },
        UIApplicationDidBecomeActiveNotification);
}
