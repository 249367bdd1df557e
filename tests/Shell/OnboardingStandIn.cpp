/*
 * Finishing stores the onboarding flag as false first, then builds the landing scene and pushes
 * it. Without a navigation controller the flag is still stored, but nothing is pushed.
 */
#include "OnboardingStandIn.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/Shell/CommonConstants.h"

UISTORYBOARD_SCENE("Onboarding", "OnboardingViewController", OnboardingStandIn);

void OnboardingStandIn::finishOnboarding() {
    UserDefaults::standard()->set(false, CommonConstants::shouldShowOnboardingKey());
    auto landing = UIStoryboard::make("NewLanding")->instantiateViewController("NewLandingViewController");
    if (auto navigation = navigationController()) navigation->pushViewController(landing, true);
}
