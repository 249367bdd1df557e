#pragma once
// The first screens as far as the shell needs them: the onboarding screen, which stores
// that it was finished and pushes the landing screen, and the landing screen, which
// stores that it was reached. The landing subsystem gives them their content.

#include "Platform/UIKit/UIViewController.h"

class OnboardingViewController : public UIViewController {
public:
    void viewDidLoad() override;
    // The user went past the last page.
    void finishOnboarding();
};

class NewLandingViewController : public UIViewController {
public:
    void viewDidLoad() override;
};
