/*
 * Runs the editing screen: it connects one project model to canvas, slider and overlay chooser,
 * and turns their callbacks, picked photos, generated masks and export choices into work on that
 * model. Overlay and mask edits change the model in place and then notify the canvas, while a new
 * photo brings a new model once its mask has arrived. setProjectModel must come before
 * viewDidLoad, which stops in fatalError without a model. restoreEditedImage ends the compare
 * state before pickers, alerts and saving take over.
 */
#include "Src/BlurAndDoubleExposure/DoubleExpoVC.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ProgressHUD/ProgressHUD.h"
#include "Platform/Reachability/Reachability.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/BackgroundErase/BackgroundEraseModel.h"
#include "Src/BlurAndDoubleExposure/EditorObservers.h"
#include "Src/Landing/EditorExportFlow.h"
#include "Src/Landing/ExportManager.h"
#include "Src/Services/DataManager.h"
#include "Src/Shell/Outlet.h"
#include "Src/Shell/ProgressShowViewController.h"

namespace {
constexpr const char* kOwner = "DoubleExpoVC";
}

DoubleExpoVC::DoubleExpoVC() : maskGenerator(MaskGenerator::make()) {}

DoubleExpoVC::~DoubleExpoVC() {
    if (reachability) reachability->stopNotifier();
}

std::shared_ptr<DoubleExpoVC> DoubleExpoVC::self() { return std::static_pointer_cast<DoubleExpoVC>(shared_from_this()); }

std::shared_ptr<DoubleExpoCanvasContainerView> DoubleExpoVC::requireCanvas() const {
    return requireOutlet(canvasContainerView, kOwner, "canvasContainerView");
}

// The overlay is checked too, because callers go straight on to dereference overlayImageModel.
std::shared_ptr<DoubleExpoModel> DoubleExpoVC::requireModel() const {
    if (!projectModel || !projectModel->overlayImageModel) fatalError("DoubleExpoVC: no project model");
    return projectModel;
}

void DoubleExpoVC::setInputImage(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) {
    originalImage = image;
    original->setAsset(asset);
}

void DoubleExpoVC::setProjectModel(const UIImageRef& photo, const UIImageRef& mask, const UIImageRef& overlay) {
    projectModel = std::make_shared<DoubleExpoModel>(photo, mask, overlay);
}

void DoubleExpoVC::viewDidLoad() {
    ProgressHUD::dismiss();
    UIViewController::viewDidLoad();
    auto me = self();
    requireOutlet(overlayCollectionView, kOwner, "overlayCollectionView")->overlayCollectionViewDelegate =
        std::static_pointer_cast<OverlayCollectionViewDelegate>(me);
    mediaPickerPresenter = MediaPickerPresenter::make();
    auto canvas = requireCanvas();
    canvas->setProjectModel(requireModel(), false);
    canvas->delegate = std::static_pointer_cast<DoubleExpoCanvasContainerDelegate>(me);
    requireOutlet(uiSliderWithLabel, kOwner, "uiSliderWithLabel")->uiSliderDelegate =
        std::static_pointer_cast<UISliderWithLabelDelegate>(me);
    // The catalogue holds the screen weakly: a list arriving after it closed finds nobody.
    std::weak_ptr<DoubleExpoVC> weak = me;
    auto& catalogue = DataManager::shared();
    // Registered before the fetch, so a quick answer is not missed. The models already at hand are
    // shown below without waiting for it.
    catalogue.setDataUpdateCallBack([weak](DataManager::Models models) {
        if (auto screen = weak.lock()) screen->setupOverlayModels(models);
    }, DataType::DoubleExpo);
    catalogue.fetchRemoteData(DataType::DoubleExpo);
    setupOverlayModels(catalogue.modelsForType(DataType::DoubleExpo));
    exportManager = std::make_shared<ExportManager>();
    setupReachability();
    observeLibraryAndActivation(me);
}

void DoubleExpoVC::setupOverlayModels(const std::vector<std::shared_ptr<MetaDataModel>>& models) {
    // The leading null stands for the library cell, which didSelectOverlay recognises as row 0
    // without a model. Three catalogue items therefore give four entries; models of another type
    // fail the cast and are left out.
    metaDataModels = {nullptr};
    for (const auto& model : models)
        if (auto item = std::dynamic_pointer_cast<DoubleExpoMetaDataModel>(model)) metaDataModels.push_back(item);
    reloadOverlayChooser();
}

void DoubleExpoVC::reloadOverlayChooser() {
    auto chooser = overlayCollectionView.lock();
    // The selection is read back before setModels, so a refreshed list keeps the user's choice.
    // Without a chooser the earlier index stays.
    if (chooser) selectedOverlayImageIndex = chooser->lastSelectedCell.item;
    if (auto slider = uiSliderWithLabel.lock(); slider && projectModel)
        slider->setSliderValue(projectModel->overlayImageModel->opacity, false, false);
    if (chooser) chooser->setModels(metaDataModels, selectedOverlayImageIndex);
}

void DoubleExpoVC::setupReachability() {
    // One monitor per screen: a second call changes nothing.
    if (reachability) return;
    reachability = Reachability::make(DispatchQoS::defaultQoS, nullptr, DispatchQueue::main());
    if (!reachability) return;
    // The screen owns the monitor and the monitor owns this closure, so a strong pointer would
    // keep both alive for good.
    std::weak_ptr<DoubleExpoVC> weak = self();
    reachability->whenReachable = [weak](Reachability& monitor) {
        Log::print(monitor.connection() == Reachability::Connection::wifi ? "Reachable via WiFi" : "Reachable via Cellular");
        auto screen = weak.lock();
        if (!screen) return;
        if (auto chooser = screen->overlayCollectionView.lock()) chooser->reloadData();
    };
    reachability->whenUnreachable = [](Reachability&) { Log::print("Not reachable"); };
    if (!reachability->startNotifier()) Log::print("Unable to start notifier");
}

// Row 0 without a model opens the picker, and a model is applied whatever its row. Any other row
// without a model is ignored.
void DoubleExpoVC::didSelectOverlay(int row, const std::shared_ptr<ImageModel>& model) {
    if (row == 0 && !model) {
        pickerShouldReplace = ReplaceMode::overlayImage;
        return presentPhotoPicker();
    }
    if (model) applyOverlayImage(model->image);
}

void DoubleExpoVC::applyOverlayImage(const UIImageRef& picture) {
    auto overlay = requireModel()->overlayImageModel;
    // The new picture starts from the reset placement, not where the last one was dragged; the
    // opacity is not touched here.
    overlay->transformation->reset();
    overlay->updateTexture(picture);
    requireCanvas()->overlayEdited();
}

void DoubleExpoVC::presentPhotoPicker() {
    restoreEditedImage();
    mediaPickerPresenter->delegate = std::static_pointer_cast<MediaPickerDelegate>(self());
    mediaPickerPresenter->mediaFilter = PickerMediaType::image;
    // didFinishPickingWithMedia reads only the first item.
    mediaPickerPresenter->selectionLimit = 1;
    mediaPickerPresenter->presentPickerOn(self());
}

void DoubleExpoVC::didFinishPickingWithMedia(const std::vector<std::shared_ptr<PickerMedia>>& media) {
    setViewInteraction(false);
    auto item = media.empty() ? nullptr : media.front();
    auto picture = item ? item->getImage() : nullptr;
    // An empty selection or an item without a picture changes nothing but gives the touches back.
    if (!picture) return setViewInteraction(true);
    // Interaction stays off beyond this return while the mask is made; applyReplacedMask restores
    // it if that fails.
    if (pickerShouldReplace == ReplaceMode::originalImage)
        return replaceOriginalImage(picture, OriginalAssetWatch::assetOf(*item));
    applyOverlayImage(picture);
    requireOutlet(overlayCollectionView, kOwner, "overlayCollectionView")->selectMediaPickingCell();
    setViewInteraction(true);
}

void DoubleExpoVC::showProgressScreen() {
    progressShowController = UIStoryboard::make("EditingSubviews")
                                 ->instantiateViewController<ProgressShowViewController>("ProgressShowViewController");
    progressShowController->setModalPresentationStyle(UIModalPresentationStyle::overCurrentContext);
    // The calls in this class report only the final 1.0, so there are no steps for a percentage to
    // show.
    progressShowController->showProgressWithPercent = false;
    present(progressShowController, false);
}

// The current project stays untouched until the mask arrives, so a failure leaves the old edit
// whole. maskPending_ meanwhile holds off mask editing and another change of photo.
void DoubleExpoVC::replaceOriginalImage(const UIImageRef& picture, const std::shared_ptr<PHAsset>& asset) {
    maskPending_ = true;
    showProgressScreen();
    std::weak_ptr<DoubleExpoVC> weak = self();
    maskGenerator->generateInvertedMask(picture, true, [weak, picture, asset](UIImageRef mask, auto error) {
        // Whatever thread the generator answers on, the model and views are changed on the main
        // queue. The weak pointer lets the screen close in the meantime.
        DispatchQueue::main()->async([weak, picture, asset, mask, error] {
            if (auto screen = weak.lock()) screen->applyReplacedMask(picture, asset, mask, error);
        });
    });
}

void DoubleExpoVC::applyReplacedMask(const UIImageRef& picture, const std::shared_ptr<PHAsset>& asset,
                                     const UIImageRef& mask, std::optional<MaskGenerator::MaskGeneratorError> error) {
    maskPending_ = false;
    if (error || !mask) {
        setViewInteraction(true);
        const auto description =
            MaskGenerator::localizedDescription(error.value_or(MaskGenerator::MaskGeneratorError::unsupportedImage));
        std::weak_ptr<DoubleExpoVC> weak = self();
        auto showAlert = [weak, description] {
            if (auto screen = weak.lock()) presentFaceErrorAlert(*screen, description);
        };
        // The screen can present the alert only once the progress screen has gone.
        if (!progressShowController || !progressShowController->presentingViewController()) return showAlert();
        // Set before the progress reaches 1.0, so the alert is already in place if that closes the
        // progress screen.
        progressShowController->dismissCompletion = showAlert;
        progressShowController->updateProgress(1.0f);
        return;
    }
    if (progressShowController) progressShowController->updateProgress(1.0f);
    // Only the overlay's picture is carried over. Its ImageModel is new, so the old placement and
    // opacity do not follow, and the slider is put to 1 below.
    auto overlay = requireModel()->overlayImageModel->image;
    projectModel = std::make_shared<DoubleExpoModel>(picture, mask, overlay);
    // The edit is now of the new photo: modify-original follows it to its asset, or to none.
    original->setAsset(asset);
    requireCanvas()->setProjectModel(projectModel, true);
    requireOutlet(uiSliderWithLabel, kOwner, "uiSliderWithLabel")->setSliderValue(1.0f, false, false);
}

void DoubleExpoVC::setViewInteraction(bool enabled) {
    // Asking for view() can itself load the view in UIKit, hence the check first.
    if (isViewLoaded()) view()->setUserInteractionEnabled(enabled);
}

void DoubleExpoVC::sliderValueDidChange(float value) {
    // composeFrame reads this opacity for the next frame, so no texture has to be rebuilt here.
    requireModel()->overlayImageModel->opacity = value;
    requireCanvas()->noteUserAction();
}

void DoubleExpoVC::editMaskButtonPressed(UIControl&) {
    restoreEditedImage();
    // The project is about to be replaced, and a mask refined now would belong to the old photo.
    if (maskPending_) return;
    refine_.open(*this, requireModel(), std::static_pointer_cast<EditImageBackgroundDelegate>(self()));
}

// The cut-out passed in is ignored, because setMask renders its own from the mask. An answer that
// refine_ does not accept for the current project is dropped.
void DoubleExpoVC::didFinishEditing(const UIImageRef&, const UIImageRef& mask) {
    if (!refine_.isAnswerFor(projectModel, mask)) return;
    projectModel->setMask(mask);
    requireCanvas()->overlayEdited();
}

void DoubleExpoVC::changeOriginalImageButtonPressed(UIControl&) {
    if (maskPending_) return;
    // Set before the picker opens, as didFinishPickingWithMedia chooses its path by it.
    pickerShouldReplace = ReplaceMode::originalImage;
    presentPhotoPicker();
}

void DoubleExpoVC::backButtonPressed(UIControl&) {
    restoreEditedImage();
    presentDiscardEditsAlert(*this);
}

void DoubleExpoVC::beforeAction(UIControl&) {
    auto canvas = requireCanvas();
    // Gestures are off during the comparison, so the overlay cannot be moved while the original is
    // shown.
    canvas->setGestureEnabled(false);
    canvas->showCompareImage(true);
}

void DoubleExpoVC::afterAction(UIControl&) { restoreEditedImage(); }

void DoubleExpoVC::restoreEditedImage() {
    auto canvas = requireCanvas();
    canvas->setGestureEnabled();
    canvas->showCompareImage(false);
}

// A press cut short by leaving the app may bring no afterAction, so the compare state is ended
// here as well.
void DoubleExpoVC::willResignActive(const Notification&) { restoreEditedImage(); }

void DoubleExpoVC::willAssignActive(const Notification&) { restoreEditedImage(); }

void DoubleExpoVC::saveButtonPressed(UIControl&) {
    backgroundViewForSaveVC = EditorExportFlow::showDimBackground(*view(), backgroundViewForSaveVC);
    restoreEditedImage();
    BackEraseExportViewController::presentFrom(*this, self());
}

void DoubleExpoVC::hideDimBackground() {
    if (!backgroundViewForSaveVC) fatalError("DoubleExpoVC: no dim view to hide");
    // The view is only made transparent and stays held, so the next save can pass it to
    // showDimBackground again.
    backgroundViewForSaveVC->setAlpha(0);
}

void DoubleExpoVC::didSelectSaveAsCopy() {
    restoreEditedImage();
    EditorExportFlow::saveAsCopy(exportManager.get(), requireCanvas()->renderedImage());
}

void DoubleExpoVC::didSelectModifyOriginal() {
    auto picture = requireCanvas()->renderedImage();
    // Without a manager not even the alerts.
    if (exportManager) EditorExportFlow::modifyShownOriginal(*this, exportManager.get(), *original, picture);
}

void DoubleExpoVC::didSelectShare() {
    restoreEditedImage();
    auto canvas = requireCanvas();
    // The closure shares ownership of the canvas, which therefore lives as long as the share flow
    // keeps the closure.
    EditorExportFlow::share(*this, exportManager.get(), canvas->renderedImage(), [canvas] { return canvas; });
}

void DoubleExpoVC::photoLibraryDidChange(const PHChange& change) { original->photoLibraryDidChange(change); }
