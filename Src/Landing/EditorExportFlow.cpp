/*
 * Carries out a choice made on the export sheet for the editor that calls it: checks what the
 * choice needs, raises an alert where the user has to know why nothing happened, and otherwise
 * hands the picture to the ExportManager. The functions keep no state of their own; the editor
 * passes in its manager, picture and asset watch on each call. modifyShownOriginal deals with one
 * special case and leaves the rest to modifyOriginal, and the alert it may raise leads back into
 * saveAsCopy. Work put off until later holds the manager or the editor weakly.
 */
#include "Src/Landing/EditorExportFlow.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/UIKit/UIActivityViewController.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIBarButtonItem.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIPopoverPresentationController.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIViewController.h"
#include "Src/Landing/ExportManager.h"
#include "Src/Landing/OriginalAssetWatch.h"
#include "Src/Shell/AlertManager.h"
#include "Src/Shell/CommonConstants.h"

#include <any>

namespace {

// Only an explicit denial or restriction counts. Another status, such as one where the user has
// not been asked yet, gives false, and modifyShownOriginal then treats a missing asset as a
// picture without an original.
bool isLibraryAccessRefused() {
    const auto status = PHPhotoLibrary::authorizationStatus(PHAccessLevel::readWrite);
    return status == PHAuthorizationStatus::denied || status == PHAuthorizationStatus::restricted;
}

// The manager is held weakly: the alert may outlive the editor.
void showNoOriginalAlert(UIViewController& editor, ExportManager* manager, const UIImageRef& picture) {
    auto alert = UIAlertController::make("Cannot Modify Original!",
                                         "We cannot modify the original of this picture from here. You can save your "
                                         "edit as a copy instead.",
                                         UIAlertControllerStyle::alert);
    alert->addAction(UIAlertAction::make("Cancel", UIAlertActionStyle::cancel));
    // Without a manager the weak pointer stays empty, so the alert still appears and its copy
    // action simply does nothing.
    std::weak_ptr<ExportManager> weak = manager ? manager->weak_from_this() : std::weak_ptr<ExportManager>();
    alert->addAction(UIAlertAction::make("Save as Copy", UIAlertActionStyle::defaultStyle,
                                         [weak, picture](const std::shared_ptr<UIAlertAction>&) {
                                             // The shared pointer made by lock() lives until the
                                             // end of this statement, which keeps the manager
                                             // alive for the whole call although only a raw
                                             // pointer is passed.
                                             EditorExportFlow::saveAsCopy(weak.lock().get(), picture);
                                         }));
    editor.present(alert, true);
}

}  // namespace

namespace EditorExportFlow {

std::shared_ptr<UIView> showDimBackground(UIView& root, const std::shared_ptr<UIView>& previous) {
    // The caller has to keep the returned view and pass it back next time; otherwise the dim views
    // would pile up and darken the screen further.
    if (previous) previous->removeFromSuperview();
    auto dim =
        std::make_shared<UIView>(CGRect{{0, 0}, {CommonConstants::screenWidth(), CommonConstants::screenHeight()}});
    dim->setBackgroundColor(UIColor::named("ExportBackgroundColor"));
    dim->setAlpha(0);
    root.addSubview(dim);
    UIView::animate(0.3, [dim] { dim->setAlpha(0.7); });
    return dim;
}

void saveAsCopy(ExportManager* manager, const UIImageRef& picture) {
    if (picture && manager) manager->saveAsCopy(picture);
}

void modifyOriginal(UIViewController& editor, ExportManager* manager, const OriginalAssetWatch& original,
                    const UIImageRef& picture) {
    if (!picture) return;
    auto asset = original.asset();
    if (!asset) return AlertManager::showPhotoPermissionDeniedAlert(editor);
    if (original.isAssetDeleted.load())
        return AlertManager::showAlert(
            editor, "Asset Deleted!",
            "We cannot modify your original picture as provided image is deleted from your phone.");
    // The manager is tested last, so the alerts above appear even when there is none.
    if (manager) manager->modifyOriginal(asset, picture);
}

void modifyShownOriginal(UIViewController& editor, ExportManager* manager, const OriginalAssetWatch& original,
                         const UIImageRef& picture) {
    // With no asset and access granted, the copy alert is shown and the work ends here. With no
    // asset and access denied, control falls through and modifyOriginal shows the permission
    // alert.
    if (picture && !original.asset() && !isLibraryAccessRefused()) return showNoOriginalAlert(editor, manager, picture);
    modifyOriginal(editor, manager, original, picture);
}

void share(UIViewController& editor, ExportManager* manager, const UIImageRef& picture,
           const std::function<std::shared_ptr<UIView>()>& anchor) {
    if (!picture || !manager) return;
    auto file = manager->makeShareFile(picture);
    if (!file) return;
    auto sheet = std::make_shared<UIActivityViewController>(std::vector<std::any>{*file});
    // UIKit needs the anchor before a popover is presented, so it is set here and not in the block
    // below.
    if (auto popover = sheet->popoverPresentationController())
        popover->setBarButtonItem(std::make_shared<UIBarButtonItem>(anchor()));
    // The editor must already be owned by a shared_ptr, or shared_from_this throws. If it closes
    // before the queued block runs, the sheet is dropped unseen.
    std::weak_ptr<UIViewController> weak = std::static_pointer_cast<UIViewController>(editor.shared_from_this());
    DispatchQueue::main()->async([weak, sheet] {
        if (auto screen = weak.lock()) screen->present(sheet, true);
    });
}

}  // namespace EditorExportFlow
