/*
 * Creates the refine controller from its storyboard, hands it the pictures and the delegate, and
 * presents it animated over the editor.
 */
#include "Src/BlurAndDoubleExposure/RefineScreen.h"

#include "Platform/UIKit/UIStoryboard.h"
#include "Src/BackgroundErase/EditImageBackgroundVC.h"

namespace RefineScreen {

void present(UIViewController& editor, const UIImageRef& photo, const UIImageRef& mask, const UIImageRef& preview,
             const std::shared_ptr<EditImageBackgroundDelegate>& delegate) {
    auto refine = UIStoryboard::make("EditImageBackground")->instantiateViewController<EditImageBackgroundVC>("EditImageBackgroundVC");
    refine->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    // The inputs are assigned before presenting, so they are in place when the controller's view
    // loads.
    refine->image = photo;
    refine->mask = mask;
    refine->previewImage = preview;
    refine->delegate = delegate;
    editor.present(refine, true);
}

}  // namespace RefineScreen
