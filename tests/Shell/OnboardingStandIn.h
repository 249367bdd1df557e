#pragma once
// The onboarding screen belongs to a later subsystem; the shell's tests register this
// stand-in under its storyboard scene. Finishing does what the shell relies on.

#include "Platform/UIKit/UIViewController.h"

class OnboardingStandIn : public UIViewController {
public:
    void finishOnboarding();
};
