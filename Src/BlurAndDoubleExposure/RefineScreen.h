#pragma once
// Opens the shared refine screen for a photo and its person mask (black on the person) and
// hands its answer, a cut-out and a refined mask in the same form, to the editor.

#include <functional>

#include "Platform/UIKit/UIImage.h"

class UIViewController;

namespace RefineScreen {

using Answer = std::function<void(const UIImageRef& cutout, const UIImageRef& mask)>;

// False when the screen is not part of this build.
bool present(UIViewController& editor, const UIImageRef& photo, const UIImageRef& mask, const UIImageRef& preview,
             Answer answer);

}  // namespace RefineScreen
