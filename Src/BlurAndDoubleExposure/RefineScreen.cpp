#include "Src/BlurAndDoubleExposure/RefineScreen.h"

#include "Platform/UIKit/UIStoryboard.h"

namespace RefineScreen {

bool present(UIViewController&, const UIImageRef&, const UIImageRef&, const UIImageRef&, Answer) {
    return UIStoryboard::hasStoryboard("EditImageBackground") && false;
}

}  // namespace RefineScreen
