/*
 * Builds the landing screen in code and turns a tile tap into a photo choice. loadView makes the
 * views and viewDidLoad wires the tile view and the remote-config observer to this screen, so both
 * need the outlet that loadView sets. Tile selections and the named button handlers all pass
 * through selectFeature, which stores the choice in activeVC before photo access is checked and
 * the picker is shown. The choice has to live in a member because permission and picking both
 * finish asynchronously.
 */
#include "Src/Landing/NewLandingViewController.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/Landing/SettingsViewController.h"
#include "Src/Shell/CommonConstants.h"
#include "Src/Shell/Outlet.h"

UISTORYBOARD_SCENE("NewLanding", "NewLandingViewController", NewLandingViewController);

namespace {
// The tiles start at 96, below the title (44 to 84) and the settings button (48 to 80), so moving
// either of those down may need a larger value here.
constexpr CGFloat kHeaderHeight = 96;
constexpr CGFloat kSideMargin = 16;
}  // namespace

std::shared_ptr<NewLandingViewController> NewLandingViewController::self() {
    return std::static_pointer_cast<NewLandingViewController>(shared_from_this());
}

// The outlet is weak because the view hierarchy owns the tiles, so call this only once loadView
// has run.
std::shared_ptr<NewLandingCV> NewLandingViewController::requireTiles() const {
    return requireOutlet(newLandingCV, "NewLandingViewController", "newLandingCV");
}

void NewLandingViewController::loadView() {
    const CGRect bounds = UIScreen::main()->bounds();
    auto root = std::make_shared<UIView>(bounds);
    root->setBackgroundColor(UIColor::black());

    auto title = std::make_shared<UILabel>(CGRect{{kSideMargin, 44}, {200, 40}});
    title->setText("Brellum");
    title->setFont(UIFont::boldSystemFont(30));
    title->setTextColor(UIColor::white());
    root->addSubview(title);

    // Right-aligned by hand: on a 390-point screen x is 390 - 16 - 80 = 294, which ends the button
    // 16 points from the edge. The flexible left margin keeps that gap when the width changes.
    auto settings = std::make_shared<UIButton>(CGRect{{bounds.size.width - kSideMargin - 80, 48}, {80, 32}});
    settings->setTitle("Settings", UIControlStateNormal);
    settings->setTitleColor(UIColor::white(), UIControlStateNormal);
    settings->autoresizingMask = UIViewAutoresizingFlexibleLeftMargin;
    // The button belongs to this screen's own view, so a strong capture would make a cycle and
    // keep the screen alive.
    std::weak_ptr<NewLandingViewController> weak = self();
    settings->addTarget([weak](UIControl& sender) { if (auto screen = weak.lock()) screen->settingsButtonPressed(&sender); },
                        UIControlEventTouchUpInside);
    root->addSubview(settings);

    auto tiles = std::make_shared<NewLandingCV>(CGRect{
        {kSideMargin, kHeaderHeight}, {bounds.size.width - 2 * kSideMargin, bounds.size.height - kHeaderHeight}});
    tiles->setBackgroundColor(UIColor::black());
    tiles->autoresizingMask =
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->addSubview(tiles);
    // The view is made in code rather than loaded from a nib, so its nib set-up has to be called
    // by hand.
    tiles->awakeFromNib();
    newLandingCV = tiles;
    setView(root);
}

void NewLandingViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    requireTiles()->newLandingCVDelegate = std::static_pointer_cast<NewLandingCVDelegate>(self());
    // finishOnboarding writes the same value; repeating it here covers a landing screen reached by
    // another route.
    UserDefaults::standard()->set(false, CommonConstants::shouldShowOnboardingKey());
    if (auto navigation = navigationController()) {
        // Onboarding pushes this screen on top of itself, so an edge swipe would lead back to the
        // finished onboarding. The recognizer belongs to the navigation controller, so the setting
        // also affects screens pushed later.
        if (auto swipeBack = navigation->interactivePopGestureRecognizer()) swipeBack->setEnabled(false);
    }
    RemoteConfigManager::shared().addObserver(std::static_pointer_cast<RemoteConfigManagerNotificationObserver>(self()));
}

void NewLandingViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    requireTiles()->reloadModels();
    isAnyVCPresented = false;
}

void NewLandingViewController::didSelectFeature(ActiveVC feature) { selectFeature(feature); }

// The availability check comes before activeVC is written, so a refused feature leaves the earlier
// choice untouched.
void NewLandingViewController::selectFeature(ActiveVC feature) {
    // An editor that is not part of this build has no screen to open.
    if (!isEditorAvailable(feature)) return;
    activeVC = feature;
    requestPhotoAccessAndPick();
}

void NewLandingViewController::quelmoravintButtonTapped(UIControl*) { selectFeature(ActiveVC::Quelmoravint); }
void NewLandingViewController::changeBackgroundButtonTapped(UIControl*) { selectFeature(ActiveVC::ChangeBackground); }
void NewLandingViewController::MakePortraitButtonTapped(UIControl*) { selectFeature(ActiveVC::Portrait); }
void NewLandingViewController::spiralEffectsButtonTapped(UIControl*) { selectFeature(ActiveVC::spiral); }

void NewLandingViewController::settingsButtonPressed(UIControl*) {
    auto settings =
        UIStoryboard::make("Settings")->instantiateViewController<SettingsViewController>("SettingsViewController");
    auto wrapper = UINavigationController::make(settings);
    wrapper->setNavigationBarHidden(true);
    // With overFullScreen the landing view stays in place underneath, so closing settings does not
    // by itself run viewWillAppear and its tile reload.
    wrapper->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    if (auto navigation = navigationController()) navigation->present(wrapper, true);
}

// Only an undetermined status prompts the user; once an answer exists, even a refusal, the picker
// opens directly.
void NewLandingViewController::requestPhotoAccessAndPick() {
    if (PHPhotoLibrary::authorizationStatus() != PHAuthorizationStatus::notDetermined) {
        presentImagePicker();
        return;
    }
    std::weak_ptr<NewLandingViewController> weak = self();
    PHPhotoLibrary::requestAuthorization(PHAccessLevel::readWrite, [weak](PHAuthorizationStatus status) {
        // The answer may arrive on a background queue, while presenting is main-thread work. The
        // screen is held weakly because it may be gone by the time the user answers.
        DispatchQueue::main()->async([weak, status] {
            auto screen = weak.lock();
            if (!screen || status == PHAuthorizationStatus::limited) return;
            screen->presentImagePicker();
        });
    });
}

void NewLandingViewController::presentImagePicker() {
    auto picker = std::make_shared<UIImagePickerController>();
    picker->delegate = std::static_pointer_cast<UIImagePickerControllerDelegate>(self());
    present(picker, true);
}

// After a failed fetch the tiles keep what they already show.
void NewLandingViewController::updateForRemoteConfig(bool isSucceed, const Notification*) {
    if (isSucceed) requireTiles()->reloadModels();
}

// The four close callbacks reset the same flag that viewWillAppear clears, so a repeated reset is
// harmless.
void NewLandingViewController::didCloseEditing() { isAnyVCPresented = false; }
void NewLandingViewController::didCloseBackgroundEditing() { isAnyVCPresented = false; }
void NewLandingViewController::didClosePortrait() { isAnyVCPresented = false; }
void NewLandingViewController::didCloseSpiral() { isAnyVCPresented = false; }
