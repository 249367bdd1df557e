/*
 * Puts the onboarding screen into a window of a fresh application and gives the tests their grip
 * on time, pages and buttons. Time moves only through settle, because SetUp switches the run loop
 * to a manual clock before the screen exists.
 */
#include "OnboardingTestSupport.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Platform/UIKit/UIWindow.h"

void OnboardingTest::SetUp() {
    RunLoop::main().useManualClock(true);
    UIApplication::resetShared();
    UserDefaults::resetForTesting();
    // Starts as true so that a test can see finishing turn it to false.
    UserDefaults::standard()->set(true, "SHOULD_SHOW_ONBOARDING");
    onboarding = UIStoryboard::make("Onboarding")->instantiateViewController<OnboardingViewController>("OnboardingViewController");
    navigation = UINavigationController::make(onboarding);
    navigation->setNavigationBarHidden(true);
    window = UIWindow::make(UIApplication::shared()->connectWindowScene());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    settle(0.05);
}

void OnboardingTest::TearDown() {
    // Work that is already due runs while the window still exists.
    settle();
    window.reset();
}

void OnboardingTest::settle(double seconds) {
    RunLoop::main().runUntilIdle();
    if (seconds > 0) RunLoop::main().advance(seconds);
    // The second pass handles what the advance has just made due.
    RunLoop::main().runUntilIdle();
}

std::shared_ptr<OnboardingCollectionViewCell> OnboardingTest::page(int row) const {
    return std::dynamic_pointer_cast<OnboardingCollectionViewCell>(pages()->cellForItem(IndexPath(row, 0)));
}

std::vector<int> OnboardingTest::playingRows() const {
    std::vector<int> rows;
    for (int row : {0, 1, 2}) {
        auto cell = page(row);
        // A row without a loaded cell counts as not playing.
        auto player = cell ? cell->videoPlayerView.lock() : nullptr;
        if (player && player->isPlayerActive) rows.push_back(row);
    }
    return rows;
}

void OnboardingTest::press(const std::weak_ptr<UIButton>& button) const {
    button.lock()->sendActions(UIControlEventTouchUpInside);
}
