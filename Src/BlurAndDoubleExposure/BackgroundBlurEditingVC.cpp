/*
 * Runs the blur editor, from showing the project to exporting the result. The project model is
 * shared with the canvas: the slider and the refine screen write into it and ask for a redraw,
 * while a newly picked photo replaces it altogether. A model must be set before the view loads.
 * maskPending_ is true from the start of mask generation until its answer is applied, and blocks
 * refining and repicking meanwhile. Exports take their picture from the current Metal canvas.
 */
#include "Src/BlurAndDoubleExposure/BackgroundBlurEditingVC.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ProgressHUD/ProgressHUD.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UILabel.h"
#include "Src/BackgroundErase/BackgroundEraseModel.h"
#include "Src/BlurAndDoubleExposure/EditorObservers.h"
#include "Src/Landing/EditorExportFlow.h"
#include "Src/Landing/ExportManager.h"
#include "Src/Shell/Outlet.h"

namespace {
constexpr const char* kOwner = "BackgroundBlurEditingVC";
}

BackgroundBlurEditingVC::BackgroundBlurEditingVC() : maskGenerator(MaskGenerator::make()) {}

// The mask generator goes with the screen, so a pending answer never comes to dismiss the HUD.
BackgroundBlurEditingVC::~BackgroundBlurEditingVC() {
    if (maskPending_) ProgressHUD::dismiss();
}

std::shared_ptr<BackgroundBlurEditingVC> BackgroundBlurEditingVC::self() {
    return std::static_pointer_cast<BackgroundBlurEditingVC>(shared_from_this());
}

void BackgroundBlurEditingVC::setInputImage(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) {
    originalImage = image;
    original->setAsset(asset);
}

void BackgroundBlurEditingVC::setProjectModel(const UIImageRef& image, const UIImageRef& mask) {
    projectModel = std::make_shared<BackgroundBlurProjectModel>(image, mask);
}

std::shared_ptr<BackgroundBlurCanvasContainerView> BackgroundBlurEditingVC::requireCanvas() const {
    return requireOutlet(canvasView, kOwner, "canvasView");
}

std::shared_ptr<BackgroundBlurProjectModel> BackgroundBlurEditingVC::requireModel() const {
    if (!projectModel) fatalError("BackgroundBlurEditingVC: no project model");
    return projectModel;
}

void BackgroundBlurEditingVC::viewDidLoad() {
    // The landing screen shows it while it prepares the picture.
    ProgressHUD::dismiss();
    UIViewController::viewDidLoad();
    for (auto hidden : {requireOutlet(repickerButton, kOwner, "repickerButton"),
                        requireOutlet(shareButtonButton, kOwner, "shareButtonButton")})
        hidden->setHidden(true);
    requireOutlet(headerTitle, kOwner, "headerTitle")->setHidden(true);
    exportManager = std::make_shared<ExportManager>();
    // Assigns the field directly, so nothing is built yet. It must be there before the first
    // layout, because the container's setupUI aborts without a model.
    requireCanvas()->projectModel = requireModel();
    // self() needs the screen to be owned by a shared_ptr already, which is why this wiring is
    // done here and not in the constructor.
    auto me = self();
    auto slider = requireOutlet(sliderWithLabel, kOwner, "sliderWithLabel");
    slider->uiSliderDelegate = std::static_pointer_cast<UISliderWithLabelDelegate>(me);
    slider->setSliderValue(projectModel->blurValue, false, true);
    sharePresenter = std::make_shared<ExportManager>();
    mediaPickerPresenter = MediaPickerPresenter::make();
    observeLibraryAndActivation(me);
}

void BackgroundBlurEditingVC::hideCompareImage() { requireCanvas()->showCompareImage(false); }

void BackgroundBlurEditingVC::beforePressed(UIControl&) { requireCanvas()->showCompareImage(true); }

void BackgroundBlurEditingVC::afterPressed(UIControl&) { hideCompareImage(); }

void BackgroundBlurEditingVC::restoreEditedImage() { hideCompareImage(); }

// A compare press interrupted by leaving the app may never deliver its release, which would leave
// the original photo standing over the edit.
void BackgroundBlurEditingVC::willResignActive(const Notification&) { hideCompareImage(); }

void BackgroundBlurEditingVC::willAssignActive(const Notification&) { hideCompareImage(); }

void BackgroundBlurEditingVC::sliderValueDidChange(float value) {
    // The canvas holds the same model object, so storing the value is enough for the redraw to use
    // it.
    requireModel()->blurValue = value;
    requireCanvas()->redraw();
}

void BackgroundBlurEditingVC::backBtnPressed(UIControl&) {
    hideCompareImage();
    presentDiscardEditsAlert(*this);
}

void BackgroundBlurEditingVC::maskEditBtnPressed(UIControl&) {
    hideCompareImage();
    // The refine answer would land on a project that the pending mask is about to replace.
    if (maskPending_) return;
    refine_.open(*this, requireModel(), std::static_pointer_cast<EditImageBackgroundDelegate>(self()));
}

// Only the mask is taken, as the blur does not need the cut-out. An answer that does not fit the
// current project is dropped. The model itself stays, and with it the chosen blur value.
void BackgroundBlurEditingVC::didFinishEditing(const UIImageRef&, const UIImageRef& mask) {
    if (!refine_.isAnswerFor(projectModel, mask)) return;
    projectModel->maskImageModel = std::make_shared<ImageModel>(mask);
    requireCanvas()->redraw();
}

void BackgroundBlurEditingVC::imageRepickPressed(UIControl&) {
    hideCompareImage();
    if (maskPending_) return;
    presentPhotoPicker();
}

void BackgroundBlurEditingVC::presentPhotoPicker() {
    if (!mediaPickerPresenter) return;
    mediaPickerPresenter->delegate = std::static_pointer_cast<MediaPickerDelegate>(self());
    mediaPickerPresenter->mediaFilter = PickerMediaType::image;
    mediaPickerPresenter->selectionLimit = 1;
    mediaPickerPresenter->presentPickerOn(self());
}

void BackgroundBlurEditingVC::didFinishPickingWithMedia(const std::vector<std::shared_ptr<PickerMedia>>& media) {
    // An empty selection, a null entry or an item without an image leaves the current project as
    // it is. The pending flag is tested again here, since the picker's answer comes later than the
    // button press.
    if (media.empty() || !media.front() || !media.front()->getImage() || maskPending_) return;
    generateMaskForPickedPhoto(media.front()->getImage(), OriginalAssetWatch::assetOf(*media.front()));
}

void BackgroundBlurEditingVC::generateMaskForPickedPhoto(const UIImageRef& photo, const std::shared_ptr<PHAsset>& asset) {
    // Set before the generator is called, so that no second pick or refine can start in between.
    // The destructor uses the same flag to remove the progress display if the screen closes early.
    maskPending_ = true;
    ProgressHUD::show("Please wait\u2026", true);
    std::weak_ptr<BackgroundBlurEditingVC> weak = self();
    maskGenerator->generateInvertedMask(photo, false, [weak, photo, asset](UIImageRef mask, auto error) {
        // The answer is applied on the main queue because it changes views. The screen is held
        // weakly through both closures, so closing it during generation is not delayed and the
        // answer is then ignored.
        DispatchQueue::main()->async([weak, photo, asset, mask, error] {
            if (auto screen = weak.lock()) screen->applyPickedPhotoMask(photo, asset, mask, error);
        });
    });
}

void BackgroundBlurEditingVC::applyPickedPhotoMask(const UIImageRef& photo, const std::shared_ptr<PHAsset>& asset,
                                                   const UIImageRef& mask,
                                                   std::optional<MaskGenerator::MaskGeneratorError> error) {
    // Cleared before the result is examined, so that success and failure both release the buttons
    // and the progress display.
    maskPending_ = false;
    ProgressHUD::dismiss();
    // A null mask without an error counts as a failure as well and is reported as
    // unsupportedImage. The old project and its asset remain in use.
    if (error || !mask) {
        presentFaceErrorAlert(*this, MaskGenerator::localizedDescription(
                                         error.value_or(MaskGenerator::MaskGeneratorError::unsupportedImage)));
        return;
    }
    projectModel = std::make_shared<BackgroundBlurProjectModel>(photo, mask);
    // The edit is now of this photo: modify-original writes into its asset, or into none.
    original->setAsset(asset);
    // Unlike the plain assignment in viewDidLoad, this call also rebuilds the canvas, which is
    // needed because the new photo may have another size.
    requireCanvas()->setProjectModel(projectModel);
    // The new model brings its own blur value, so the slider is moved to match it.
    requireOutlet(sliderWithLabel, kOwner, "sliderWithLabel")->setSliderValue(projectModel->blurValue, false, false);
}

void BackgroundBlurEditingVC::saveBtnPressed(UIControl&) {
    // The earlier dim view is passed in and the returned one kept, because hideDimBackground only
    // makes it transparent and does not drop the reference.
    backgroundViewForSaveVC = EditorExportFlow::showDimBackground(*view(), backgroundViewForSaveVC);
    hideCompareImage();
    presentExportSheet();
}

void BackgroundBlurEditingVC::presentExportSheet() { BackEraseExportViewController::presentFrom(*this, self()); }

// Valid only after saveBtnPressed has created the dim view; otherwise it aborts.
void BackgroundBlurEditingVC::hideDimBackground() {
    if (!backgroundViewForSaveVC) fatalError("BackgroundBlurEditingVC: no dim view to hide");
    backgroundViewForSaveVC->setAlpha(0);
}

UIImageRef BackgroundBlurEditingVC::renderedImage() const {
    // Looked up on each export, since picking another photo replaces the drawing canvas.
    auto canvas = requireCanvas()->drawingCanvas;
    if (!canvas) fatalError("BackgroundBlurEditingVC: no Metal canvas");
    return canvas->renderedImage();
}

void BackgroundBlurEditingVC::didSelectSaveAsCopy() {
    hideCompareImage();
    EditorExportFlow::saveAsCopy(exportManager.get(), renderedImage());
}

void BackgroundBlurEditingVC::didSelectModifyOriginal() {
    hideCompareImage();
    // The picture is rendered before the export flow takes over, so it shows the edit as it was
    // when the choice was made.
    auto picture = renderedImage();
    // Without a manager not even the alerts.
    if (exportManager) EditorExportFlow::modifyShownOriginal(*this, exportManager.get(), *original, picture);
}

void BackgroundBlurEditingVC::didSelectShare() {
    hideCompareImage();
    auto canvas = requireCanvas();
    // The closure captures the canvas strongly and so keeps it alive for as long as the share flow
    // holds the closure.
    EditorExportFlow::share(*this, exportManager.get(), renderedImage(), [canvas] { return canvas; });
}

void BackgroundBlurEditingVC::sharePressed(UIControl&) {
    hideCompareImage();
    // This button saves a copy through its own manager, separate from the one used by the export
    // sheet. Nothing is saved when rendering gives no picture.
    if (auto picture = renderedImage(); picture && sharePresenter) sharePresenter->saveAsCopy(picture);
}

// Passed on to the object that holds the photo's asset, the same one didSelectModifyOriginal
// relies on.
void BackgroundBlurEditingVC::photoLibraryDidChange(const PHChange& change) { original->photoLibraryDidChange(change); }
