#pragma once
// The landing screen belongs to a later subsystem; the shell's tests register this stand-in
// under its storyboard scene.

#include "Platform/UIKit/UIViewController.h"

class LandingStandIn : public UIViewController {};
