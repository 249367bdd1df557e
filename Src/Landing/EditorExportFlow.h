#pragma once
// The save path every editor shares: the dim view faded in behind the save/share sheet
// (BackEraseExportViewController::presentFrom), then the sheet's three choices on the editor's
// picture. What differs between editors (when the picture is taken, what anchors the share
// popover, which guards come first) stays at the editor's call.

#include <functional>
#include <memory>

#include "Platform/UIKit/UIImage.h"

class ExportManager;
class OriginalAssetWatch;
class UIView;
class UIViewController;

namespace EditorExportFlow {

// Removes the previous dim view, lays a new one over the screen's view and fades it to 0.7.
std::shared_ptr<UIView> showDimBackground(UIView& root, const std::shared_ptr<UIView>& previous);
// Save as copy: nothing without a picture or a manager.
void saveAsCopy(ExportManager* manager, const UIImageRef& picture);
// Modify original: nothing without a picture; the permission alert without an asset; the
// "Asset Deleted!" alert once the asset has gone; otherwise the edit, given a manager.
void modifyOriginal(UIViewController& editor, ExportManager* manager, const OriginalAssetWatch& original,
                    const UIImageRef& picture);
// Modify original for an editor that can swap its photo for another one picked inside it: as
// modifyOriginal, except without an asset. Then the permission alert only when access to the
// library was refused; otherwise the photo shown simply has no original this edit may go to,
// so the user is told so and offered Save as Copy.
void modifyShownOriginal(UIViewController& editor, ExportManager* manager, const OriginalAssetWatch& original,
                         const UIImageRef& picture);
// Share: the share file in an activity sheet presented on a later turn of the main queue;
// nothing without a picture, a manager or a file. The anchor is asked for only when the sheet
// is a popover.
void share(UIViewController& editor, ExportManager* manager, const UIImageRef& picture,
           const std::function<std::shared_ptr<UIView>()>& anchor);

}  // namespace EditorExportFlow
