// The change-background screen's save, modify-original and share flow, and its watch over
// the original asset.

#include "Src/BackgroundErase/ChangeBackground/BackgroundEditingViewController.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/UIKit/UIActivityViewController.h"
#include "Platform/UIKit/UIBarButtonItem.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UIPopoverPresentationController.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Platform/UIKit/UIViewAnimation.h"
#include "Src/Inference/PersonMaskPictures.h"
#include "Src/Landing/ExportManager.h"
#include "Src/Landing/OriginalAssetWatch.h"
#include "Src/Shell/AlertManager.h"
#include "Src/Shell/CommonConstants.h"
#include "Src/Shell/Outlet.h"

namespace {
constexpr const char* kOwner = "BackgroundEditingViewController";
}

void BackgroundEditingViewController::saveButtonPressed(UIControl&) { beginExport(); }

void BackgroundEditingViewController::beginExport() {
    auto root = view();
    if (!root || !transparentView) fatalError("BackgroundEditingViewController: nothing to export from");
    if (backgroundViewForSaveVC) backgroundViewForSaveVC->removeFromSuperview();
    backgroundViewForSaveVC =
        std::make_shared<UIView>(CGRect{{0, 0}, {CommonConstants::screenWidth(), CommonConstants::screenHeight()}});
    backgroundViewForSaveVC->setBackgroundColor(UIColor::named("ExportBackgroundColor"));
    root->addSubview(backgroundViewForSaveVC);
    backgroundViewForSaveVC->setAlpha(0);
    auto dim = backgroundViewForSaveVC;
    UIView::animate(0.3, [dim] { dim->setAlpha(0.7); });
    // Rendered within one turn, so the screen never shows the export's own ground.
    transparentView->setImage(UIImage::named("TransparentImage"));
    finalImage = snapshotAtScaleOne(*transparentView);
    transparentView->setImage(UIImage::named("transparentshow"));
    presentExportSheet();
}

void BackgroundEditingViewController::presentExportSheet() {
    BackEraseExportViewController::presentFrom(*this, self());
}

void BackgroundEditingViewController::hideDimBackground() {
    if (!backgroundViewForSaveVC) fatalError("BackgroundEditingViewController: no dim view to hide");
    backgroundViewForSaveVC->setAlpha(0);
}

void BackgroundEditingViewController::didSelectSaveAsCopy() {
    if (!finalImage || !exportManager) return;
    exportManager->saveAsCopy(finalImage);
}

void BackgroundEditingViewController::didSelectModifyOriginal() {
    if (!finalImage) return;
    if (!originalPhAsset) {
        AlertManager::showPhotoPermissionDeniedAlert(*this);
    } else if (isAssetDeleted.load()) {
        AlertManager::showAlert(*this, "Asset Deleted!",
                                "We cannot modify your original picture as provided image is deleted from your phone.");
    } else if (exportManager) {
        exportManager->modifyOriginal(originalPhAsset, finalImage);
    }
}

void BackgroundEditingViewController::didSelectShare() {
    if (!finalImage || !exportManager) return;
    auto file = exportManager->makeShareFile(finalImage);
    if (!file) return;
    auto sheet = std::make_shared<UIActivityViewController>(std::vector<std::any>{*file});
    if (auto popover = sheet->popoverPresentationController())
        popover->setBarButtonItem(std::make_shared<UIBarButtonItem>(requireOutlet(saveButton, kOwner, "saveButton")));
    std::weak_ptr<BackgroundEditingViewController> weak = self();
    DispatchQueue::main()->async([weak, sheet] {
        if (auto s = weak.lock()) s->present(sheet, true);
    });
}

// On the library's queue.
void BackgroundEditingViewController::photoLibraryDidChange(const PHChange& change) {
    checkOriginalAsset();
    readAssetChange(change);
}

void BackgroundEditingViewController::becomeActive(const Notification&) { checkOriginalAsset(); }

void BackgroundEditingViewController::checkOriginalAsset() {
    OriginalAssetWatch::checkAsset(originalPhAsset, isAssetDeleted);
}

bool BackgroundEditingViewController::isAssetMissing(const std::shared_ptr<PHAsset>& asset) {
    return OriginalAssetWatch::isAssetMissing(*asset);
}

void BackgroundEditingViewController::readAssetChange(const PHChange& change) {
    auto details = OriginalAssetWatch::changeDetails(change, originalPhAsset);
    if (!details) return;
    std::weak_ptr<BackgroundEditingViewController> weak = self();
    DispatchQueue::main()->async([weak, details] {
        if (auto s = weak.lock()) s->applyAssetChangeDetails(details);
    });
}

void BackgroundEditingViewController::applyAssetChangeDetails(const std::shared_ptr<PHObjectChangeDetails>& details) {
    OriginalAssetWatch::applyChangeDetails(*details, isAssetDeleted);
    checkOriginalAsset();
}
