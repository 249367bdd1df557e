#include "LandingStandIn.h"

#include "Platform/UIKit/UIStoryboard.h"

UISTORYBOARD_SCENE("NewLanding", "NewLandingViewController", LandingStandIn);
