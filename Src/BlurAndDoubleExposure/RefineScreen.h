#pragma once
// Opens the shared refine screen over full screen for a photo and its person mask (black on
// the person); the answer, a cut-out and a mask in the same form, goes to the delegate.

#include <memory>

#include "Platform/UIKit/UIImage.h"

class EditImageBackgroundDelegate;
class UIViewController;

namespace RefineScreen {

void present(UIViewController& editor, const UIImageRef& photo, const UIImageRef& mask, const UIImageRef& preview,
             const std::shared_ptr<EditImageBackgroundDelegate>& delegate);

}  // namespace RefineScreen
