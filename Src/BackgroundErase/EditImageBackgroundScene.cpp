// The refine screen's storyboard scene, on its own so that test programs which stand in
// for the screen can leave it out.

#include "Platform/UIKit/UIStoryboard.h"
#include "Src/BackgroundErase/EditImageBackgroundVC.h"

UISTORYBOARD_SCENE("EditImageBackground", "EditImageBackgroundVC", EditImageBackgroundVC);
