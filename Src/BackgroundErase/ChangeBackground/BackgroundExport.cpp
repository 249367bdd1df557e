// The change-background screen's save, modify-original and share flow.

#include "Src/BackgroundErase/ChangeBackground/BackgroundEditingViewController.h"

#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UIViewAnimation.h"
#include "Src/Inference/PersonMaskPictures.h"
#include "Src/Landing/EditorExportFlow.h"
#include "Src/Landing/ExportManager.h"
#include "Src/Shell/Outlet.h"

namespace {
constexpr const char* kOwner = "BackgroundEditingViewController";
}

void BackgroundEditingViewController::saveButtonPressed(UIControl&) { beginExport(); }

// Order matters here: the dim view goes up first, then the picture is taken, and the sheet comes
// last because its save, modify and share answers all read finalImage.
void BackgroundEditingViewController::beginExport() {
    auto root = view();
    if (!root || !transparentView) fatalError("BackgroundEditingViewController: nothing to export from");
    // The earlier dim view is passed back in, and whatever is returned becomes the one that
    // hideDimBackground fades.
    backgroundViewForSaveVC = EditorExportFlow::showDimBackground(*root, backgroundViewForSaveVC);
    // Rendered within one turn, so the screen never shows the export's own ground.
    transparentView->setImage(UIImage::named("TransparentImage"));
    finalImage = snapshotAtScaleOne(*transparentView);
    // Puts the on-screen backdrop back once the snapshot is held in finalImage.
    transparentView->setImage(UIImage::named("transparentshow"));
    presentExportSheet();
}

void BackgroundEditingViewController::presentExportSheet() {
    BackEraseExportViewController::presentFrom(*this, self());
}

// Only the alpha changes. The pointer is kept, so the next export hands the same view to
// showDimBackground again.
void BackgroundEditingViewController::hideDimBackground() {
    if (!backgroundViewForSaveVC) fatalError("BackgroundEditingViewController: no dim view to hide");
    backgroundViewForSaveVC->setAlpha(0);
}

void BackgroundEditingViewController::didSelectSaveAsCopy() {
    EditorExportFlow::saveAsCopy(exportManager.get(), finalImage);
}

void BackgroundEditingViewController::didSelectModifyOriginal() {
    EditorExportFlow::modifyOriginal(*this, exportManager.get(), *original, finalImage);
}

void BackgroundEditingViewController::didSelectShare() {
    // The button is looked up when the lambda runs, not when share is called.
    EditorExportFlow::share(*this, exportManager.get(), finalImage,
                            [this] { return requireOutlet(saveButton, kOwner, "saveButton"); });
}

void BackgroundEditingViewController::becomeActive(const Notification&) { checkOriginalAsset(); }
