/*
 * Connects the pickers, the switch and the refine and export screens to the canvas. Input has to
 * be set before the view loads, since viewDidLoad checks it for a face and hands it to the panel.
 * Choices then flow from the pickers through the delegate methods to the panel or its editing
 * view. Refining takes the cut-out and mask from the canvas and puts the new cut-out back. Saving
 * takes a snapshot of the canvas into finalImage, which the export choices then use.
 */
#include "Src/Portrait/PortraitViewController.h"

#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/ProgressHUD/ProgressHUD.h"
#include "Platform/Reachability/Reachability.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UISwitch.h"
#include "Src/BackgroundErase/BackgroundEraseModel.h"
#include "Src/BackgroundErase/EditImageBackgroundVC.h"
#include "Src/Extensions/UIViewExtensions.h"
#include "Src/Landing/EditorExportFlow.h"
#include "Src/Landing/ExportManager.h"
#include "Src/Portrait/PortraitAssetModel.h"
#include "Src/Portrait/PortraitCanvasPanelView.h"
#include "Src/Portrait/PortraitEditingView.h"
#include "Src/Services/ContentReachability.h"
#include "Src/Shell/AlertManager.h"
#include "Src/Shell/CustomAlertManager.h"
#include "Src/Shell/Outlet.h"

namespace {
constexpr const char* kOwner = "PortraitViewController";
}  // namespace

PortraitViewController::~PortraitViewController() {
    // Covers a screen that is released without going through the back button; after a confirmed
    // discard this is a second stop.
    if (reachability) reachability->stopNotifier();
}

void PortraitViewController::setInputImage(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) {
    originalImage = image;
    // This member is a reference to the watch's field, so the assignment also tells the watch
    // which asset to follow.
    originalPhAsset = asset;
}

std::shared_ptr<PortraitCanvasPanelView> PortraitViewController::requirePanel() {
    return requireOutlet(canvasPanelView, kOwner, "canvasPanelView");
}

void PortraitViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    ProgressHUD::dismiss();
    setupView();
    makeExportManager();
    setupReachability();
}

void PortraitViewController::setupView() {
    // Paired with the unregistering in backButtonPressed.
    PHPhotoLibrary::shared()->registerChangeObserver(std::static_pointer_cast<PHPhotoLibraryChangeObserver>(self()));
    checkFace();
    setupCollectionViews();
    setupInvertSwitch();
    requirePanel()->currentImage = originalImage;
}

void PortraitViewController::checkFace() {
    // A missing face only raises an alert; the set-up goes on and the editor stays usable.
    if (originalImage && !BackgroundEraseModel::cropFace(originalImage)) CustomAlertManager::showFaceNotDetectedAlert();
}

void PortraitViewController::setupCollectionViews() {
    auto me = self();
    requireOutlet(assetCV, kOwner, "assetCV")->portraitAssetCVDelegate = std::static_pointer_cast<PortraitAssetCVDelegate>(me);
    auto colors = requireOutlet(colorCV, kOwner, "colorCV");
    colors->portraitColorCVDelegate = std::static_pointer_cast<PortraitColorCVDelegate>(me);
    // The delegate is assigned first, so a selection reported during this call would already reach
    // the screen.
    colors->setupGradientColorModels();
}

void PortraitViewController::setupInvertSwitch() {
    auto invert = requireOutlet(portraitInvertSwitch, kOwner, "portraitInvertSwitch");
    if (auto accent = UIColor::named("BaseAccentColor")) invert->onTintColor = accent;
    invert->setBackgroundColor(UIColor::clear());
}

void PortraitViewController::makeExportManager() { exportManager = std::make_shared<ExportManager>(); }

void PortraitViewController::setupReachability() {
    // A repeated call keeps the running notifier instead of starting a second one.
    if (reachability) return;
    std::weak_ptr<PortraitViewController> weak = self();
    // The screen owns the reachability object, so a strong capture in its callback could keep both
    // alive for good.
    reachability = startContentReachability([weak] {
        auto screen = weak.lock();
        if (!screen) return;
        if (auto picker = screen->assetCV.lock()) picker->reloadData();
    });
}

void PortraitViewController::didSelectGradient(const std::shared_ptr<PortraitColorModel>& model) {
    requirePanel()->setGradient(model);
}

void PortraitViewController::didSelectAsset(const std::shared_ptr<PortraitAssetModel>& model) {
    if (auto canvas = requirePanel()->editingView) canvas->setAsset(*model);
    // With no frame there is nothing to fill or invert, and the canvas would leave its no-frame
    // state on the next gradient or inversion. The switch is therefore hidden and the gradient
    // strip disabled until another frame is chosen.
    const bool none = model->indexNo == 0;
    auto colors = requireOutlet(colorCV, kOwner, "colorCV");
    colors->isNoneCell = none;
    requireOutlet(portraitInvertSwitch, kOwner, "portraitInvertSwitch")->setHidden(none);
    colors->setUserInteractionEnabled(!none);
    // Reloaded after isNoneCell is set, so the cells are rebuilt with the new value.
    colors->reloadData();
}

void PortraitViewController::invertSwitchPressed(UIControl&) {
    if (auto canvas = requirePanel()->editingView)
        canvas->setInversed(requireOutlet(portraitInvertSwitch, kOwner, "portraitInvertSwitch")->isOn());
}

void PortraitViewController::editButtonPressed(UIControl&) { openRefineScreen(); }

void PortraitViewController::openRefineScreen() {
    // The cut-out is taken from the canvas on the first opening only. Later openings pass that
    // same unrefined cut-out together with the latest mask, so refining starts from the current
    // mask while the original remains available.
    if (!originalMaskedImage) {
        if (auto canvas = requirePanel()->editingView) {
            originalMaskedImage = canvas->humanSeperatedImageView ? canvas->humanSeperatedImageView->image() : nullptr;
            currentMaskImage = canvas->maskImage;
        }
    }
    EditImageBackgroundVC::present(*this, originalImage, currentMaskImage, originalMaskedImage,
                                   std::static_pointer_cast<EditImageBackgroundDelegate>(self()));
}

void PortraitViewController::didFinishEditing(const UIImageRef& cutout, const UIImageRef& mask) {
    currentMaskImage = mask;
    auto canvas = requirePanel()->editingView;
    // Only the image is replaced; the view's centre and transform keep the user's placement.
    if (canvas && canvas->humanSeperatedImageView) canvas->humanSeperatedImageView->setImage(cutout);
}

void PortraitViewController::saveButtonPressed(UIControl&) { prepareExport(); }

// The picture has to be rendered before the sheet appears, because the sheet's choices read
// finalImage. The previous dim view is passed in and the returned one kept; hideDimBackground only
// makes it transparent.
void PortraitViewController::prepareExport() {
    backgroundViewForSaveVC = EditorExportFlow::showDimBackground(*view(), backgroundViewForSaveVC);
    renderFinalImage();
    presentExportSheet();
}

void PortraitViewController::renderFinalImage() {
    // Without a canvas, finalImage keeps its previous value.
    if (auto canvas = requirePanel()->editingView) finalImage = snapshotImage(*canvas);
}

void PortraitViewController::presentExportSheet() { BackEraseExportViewController::presentFrom(*this, self()); }

void PortraitViewController::hideDimBackground() {
    if (backgroundViewForSaveVC) backgroundViewForSaveVC->setAlpha(0);
}

void PortraitViewController::didSelectSaveAsCopy() { EditorExportFlow::saveAsCopy(exportManager.get(), finalImage); }

void PortraitViewController::didSelectModifyOriginal() {
    // The whole watch is passed, not just the asset, so the flow can also see whether the asset
    // has been deleted meanwhile.
    EditorExportFlow::modifyOriginal(*this, exportManager.get(), *original, finalImage);
}

void PortraitViewController::didSelectShare() {
    EditorExportFlow::share(*this, exportManager.get(), finalImage,
                            [this] { return requireOutlet(saveButton, kOwner, "saveButton"); });
}

void PortraitViewController::backButtonPressed(UIControl&) {
    std::weak_ptr<PortraitViewController> weak = self();
    AlertManager::showDiscardEditsAlert(*this, [weak](bool discard) {
        // The alert may outlive the screen, hence the weak pointer. Once locked, it keeps the
        // controller alive through the steps below, including the pop, which can drop the
        // navigation stack's hold on it.
        auto screen = weak.lock();
        if (!discard || !screen) return;
        if (auto opener = screen->portraitVCDelegate.lock()) opener->didClosePortrait();
        if (auto picker = screen->assetCV.lock()) picker->setHidden(true);
        PHPhotoLibrary::shared()->unregisterChangeObserver(std::static_pointer_cast<PHPhotoLibraryChangeObserver>(screen));
        if (screen->reachability) screen->reachability->stopNotifier();
        if (auto navigation = screen->navigationController()) navigation->popViewController(true);
    });
}

// On the photo library's queue.
void PortraitViewController::photoLibraryDidChange(const PHChange& change) { original->photoLibraryDidChange(change); }
