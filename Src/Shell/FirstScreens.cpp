/*
 * Builds the black onboarding and landing screens in code. Onboarding adds a title and a button;
 * the button's tap runs finishOnboarding, which stores the flag and pushes the landing screen.
 * Landing stores the same flag when its view loads, so reaching it by another path also counts as
 * done. Storing it twice changes nothing, as both writes put false under the same key.
 */
#include "Src/Shell/FirstScreens.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/Shell/CommonConstants.h"

UISTORYBOARD_SCENE("Onboarding", "OnboardingViewController", OnboardingViewController);
UISTORYBOARD_SCENE("NewLanding", "NewLandingViewController", NewLandingViewController);

namespace {

// The label sits a little above the middle: in a host 375 wide and 800 high it is 335 wide and
// runs from y 340 to 380. The flexible margins keep it there in proportion when the host is
// resized.
std::shared_ptr<UILabel> centredTitle(const UIView& host, const std::string& text) {
    const CGRect bounds = host.bounds();
    auto label = std::make_shared<UILabel>(CGRect{{20, bounds.size.height / 2 - 60}, {bounds.size.width - 40, 40}});
    label->setText(text);
    label->setTextAlignment(NSTextAlignment::center);
    label->setTextColor(UIColor::white());
    label->setFont(UIFont::boldSystemFont(28));
    label->autoresizingMask = static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth |
                                                              UIViewAutoresizingFlexibleTopMargin |
                                                              UIViewAutoresizingFlexibleBottomMargin);
    return label;
}

// The key asks whether to show onboarding, so "done" is stored as false.
void storeOnboardingDone() { UserDefaults::standard()->set(false, CommonConstants::shouldShowOnboardingKey()); }

}  // namespace

void OnboardingViewController::viewDidLoad() {
    auto root = view();
    root->setBackgroundColor(UIColor::black());
    root->addSubview(centredTitle(*root, "Remove anything"));

    const CGRect bounds = root->bounds();
    auto next = std::make_shared<UIButton>(CGRect{{40, bounds.size.height - 120}, {bounds.size.width - 80, 52}});
    next->setTitle("Get Started", UIControlStateNormal);
    next->setBackgroundColor(UIColor::named("BaseAccentColor"));
    next->layer()->setCornerRadius(12);
    next->autoresizingMask =
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    // The root view holds the button and the button holds this closure, so a strong capture would
    // keep the controller alive in a cycle.
    std::weak_ptr<OnboardingViewController> weak =
        std::static_pointer_cast<OnboardingViewController>(shared_from_this());
    next->addTarget(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->finishOnboarding();
        },
        UIControlEventTouchUpInside);
    root->addSubview(next);
}

// The flag is written before the push, so it is stored even where there is no navigation
// controller and nothing is pushed.
void OnboardingViewController::finishOnboarding() {
    storeOnboardingDone();
    auto landing = UIStoryboard::make("NewLanding")
                       ->instantiateViewController<NewLandingViewController>("NewLandingViewController");
    if (auto navigation = navigationController()) navigation->pushViewController(landing, true);
}

void NewLandingViewController::viewDidLoad() {
    auto root = view();
    root->setBackgroundColor(UIColor::black());
    root->addSubview(centredTitle(*root, "Brellum"));
    storeOnboardingDone();
}
