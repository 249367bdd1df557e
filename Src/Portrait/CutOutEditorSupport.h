#pragma once
// What the portrait and spiral editors share around their picture: the dim view and the
// save/share sheet, the three export choices on the rendered picture, the watch of the
// original asset, and the network monitor that reloads a content picker.

#include "Platform/UIKit/UIImage.h"

#include <atomic>
#include <functional>
#include <memory>

class ExportManager;
class PHAsset;
class PHObjectChangeDetails;
class Reachability;
class UIButton;
class UIView;
class UIViewController;

// Removes the earlier dim view, adds a new one over the root at alpha 0 and fades it to 0.7.
std::shared_ptr<UIView> showDimView(UIView& root, const std::shared_ptr<UIView>& previous);
// The sheet over full screen, with the editor as its dim and export delegates.
template <typename Editor>
void presentExportSheetFrom(const std::shared_ptr<Editor>& editor);

// Modify original: nothing without a picture; the permission alert without an asset; the
// "Asset Deleted!" alert once the asset is gone; otherwise the edit.
void modifyOriginalAsset(UIViewController& screen, const UIImageRef& picture, const std::shared_ptr<PHAsset>& asset,
                         bool isAssetDeleted, ExportManager* exportManager);
// Share: the share file in an activity sheet anchored at the save button, presented on a
// later turn of the main queue; nothing without a picture or a file.
void sharePicture(const std::shared_ptr<UIViewController>& screen, const UIImageRef& picture,
                  ExportManager* exportManager, const std::shared_ptr<UIButton>& anchor);

// On the main queue: the details decide the flag (OriginalAssetWatch), then the probe runs again.
void applyChangeDetails(const PHObjectChangeDetails& details, const std::shared_ptr<PHAsset>& asset,
                        std::atomic<bool>& isAssetDeleted);

// A monitor reporting on the main queue that runs `reload` whenever the network is
// reachable; none after "Unable to start notifier". The owner stops it when it goes.
std::shared_ptr<Reachability> startContentReachability(std::function<void()> reload);

#include "Src/Landing/BackEraseExportViewController.h"
#include "Platform/UIKit/UIStoryboard.h"

template <typename Editor>
void presentExportSheetFrom(const std::shared_ptr<Editor>& editor) {
    auto sheet = UIStoryboard::make("BackEraserExport")
                     ->template instantiateViewController<BackEraseExportViewController>("BackEraseExportViewController");
    sheet->dimBackgrounddelegate = std::static_pointer_cast<DimBackgroundProtocol>(editor);
    sheet->exportDelegate = std::static_pointer_cast<BackEraseExportViewControllerDelegate>(editor);
    sheet->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    editor->present(sheet, true);
}
