#pragma once
// The save path the blur and double-exposure editors share: the dim view faded in behind
// the save/share sheet, the sheet itself, the three export choices and the share sheet.

#include <memory>

#include "Platform/UIKit/UIImage.h"

class BackEraseExportViewControllerDelegate;
class DimBackgroundProtocol;
class ExportManager;
class EditedAssetWatch;
class UIView;
class UIViewController;

namespace EditorExportFlow {

// Removes the previous dim view, lays a new one over the screen's view and fades it to 0.7.
std::shared_ptr<UIView> showDimBackground(UIView& root, const std::shared_ptr<UIView>& previous);
// The save/share sheet over full screen, the editor as its dim and export delegate.
void presentExportSheet(UIViewController& editor, const std::shared_ptr<DimBackgroundProtocol>& dim,
                        const std::shared_ptr<BackEraseExportViewControllerDelegate>& exporter);
// Modify-original: the deleted-asset alert, the permission alert without an asset, else the edit.
void modifyOriginal(UIViewController& editor, ExportManager& manager, const EditedAssetWatch& original,
                    const UIImageRef& picture);
// The share file in the system share sheet, anchored on the given view where a popover is used.
void share(UIViewController& editor, ExportManager& manager, const UIImageRef& picture,
           const std::shared_ptr<UIView>& anchor);

}  // namespace EditorExportFlow
