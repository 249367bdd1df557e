/*
 * Runs the set screen: it orders the catalogue into strip rows, shows the chosen set on the
 * canvas, keeps the tabs in step with the strip and leads to export or closing. Loading only
 * stores the rows; the first layout fills the strip and makes the initial choice. From then on a
 * catalogue update goes straight to the strip. The strip reports choices and visible groups back
 * through its delegates, and the canvas panel reports when its layers are ready, so a choice made
 * before that can still be shown.
 */
#include "Src/Spiral/SpiralViewController.h"

#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/ProgressHUD/ProgressHUD.h"
#include "Platform/Reachability/Reachability.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImpactFeedbackGenerator.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Src/BackgroundErase/BackgroundEraseModel.h"
#include "Src/Extensions/UIViewExtensions.h"
#include "Src/Landing/EditorExportFlow.h"
#include "Src/Landing/ExportManager.h"
#include "Src/Services/ContentReachability.h"
#include "Src/Services/DataManager.h"
#include "Src/Services/PictureFileCache.h"
#include "Src/Services/SpiralMetaDataModel.h"
#include "Src/Shell/AlertManager.h"
#include "Src/Shell/CustomAlertManager.h"
#include "Src/Shell/Outlet.h"
#include "Src/Spiral/SpiralEditingView.h"
#include "Src/Spiral/SpiralModel.h"

namespace {

constexpr const char* kOwner = "SpiralViewController";
// The order matches group numbers 1, 2 and 3 and decides the order of the strip. The names are
// compared exactly with the catalogue's category names.
const char* const kGroups[] = {"Spiral", "Border", "Wings"};

}  // namespace

SpiralViewController::~SpiralViewController() {
    if (reachability) reachability->stopNotifier();
}

void SpiralViewController::setInput(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) {
    originalImage = image;
    originalPhAsset = asset;
}

std::shared_ptr<SpiralCanvasPanelView> SpiralViewController::requirePanel() {
    return requireOutlet(canvasPanelView, kOwner, "canvasPanelView");
}

std::shared_ptr<SpiralContentCollectionView> SpiralViewController::requirePicker() {
    return requireOutlet(spiralCV, kOwner, "spiralCV");
}

void SpiralViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    ProgressHUD::dismiss();
    setupEditor();
    setupExportManager();
    setupReachability();
}

void SpiralViewController::setupEditor() {
    auto me = self();
    PHPhotoLibrary::shared()->registerChangeObserver(std::static_pointer_cast<PHPhotoLibraryChangeObserver>(me));
    checkFace();
    auto panel = requirePanel();
    panel->spiralDelegate = std::static_pointer_cast<SpiralCanvasPanelViewDelegate>(me);
    // At this point the first layout has not happened, so this call stores the rows without
    // touching the strip.
    updateMetaDataModels(DataManager::shared().modelsForType(DataType::Spiral));
    panel->currentImage = originalImage;
}

void SpiralViewController::checkFace() {
    // A photo without a detected face only brings up an alert, and set-up goes on. Without a photo
    // the check is skipped.
    if (originalImage && !BackgroundEraseModel::cropFace(originalImage)) CustomAlertManager::showFaceNotDetectedAlert();
}

void SpiralViewController::setupExportManager() { exportManager = std::make_shared<ExportManager>(); }

void SpiralViewController::setupReachability() {
    if (reachability) return;
    std::weak_ptr<SpiralViewController> weak = self();
    reachability = startContentReachability([weak] {
        auto screen = weak.lock();
        if (!screen) return;
        // Reloading makes the visible cells appear again, and a cell's appearance is what starts
        // the download of a set not yet on disk.
        if (auto picker = screen->spiralCV.lock()) picker->reloadData();
    });
}

void SpiralViewController::updateMetaDataModels(const std::vector<std::shared_ptr<MetaDataModel>>& models) {
    // Row 0 is a null entry standing for the "none" cell, so sets start at row 1. Input Wings w1,
    // Spiral s1, Border b1, Spiral s2 becomes null, s1, s2, b1, w1: the outer loop orders the
    // groups and the inner one keeps the catalogue's order within each. Items of another kind,
    // without a category or with an unlisted one are left out.
    metaDataModels.assign(1, nullptr);
    for (const char* group : kGroups) {
        for (const auto& model : models) {
            auto item = std::dynamic_pointer_cast<SpiralMetaDataModel>(model);
            if (item && item->categoryName && *item->categoryName == group) metaDataModels.push_back(item);
        }
    }
    // Before the first layout the stored rows are enough, since that layout hands them to the
    // strip. Later updates need both the new rows and a reload, because setModels does not reload
    // by itself.
    if (!isInitialize) return;
    auto picker = requirePicker();
    picker->setModels(metaDataModels);
    picker->reloadData();
}

void SpiralViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    auto picker = requirePicker();
    auto me = self();
    picker->spiralDelegate = std::static_pointer_cast<SpiralDelegate>(me);
    picker->underLineDelegate = std::static_pointer_cast<UnderLineDelegate>(me);
    picker->setModels(metaDataModels);
}

void SpiralViewController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    // Layout passes repeat, for example after a size change. Without this guard each one would
    // reset the tabs and the user's choice.
    if (isInitialize) return;
    isInitialize = true;
    selectTab(1);
    auto picker = requirePicker();
    picker->setModels(metaDataModels);
    picker->reloadData();
    // The initial choice comes last, once the strip has its rows and has been reloaded.
    picker->selectInitialSpiral();
}

void SpiralViewController::selectTab(int group) {
    const auto dim = UIColor::make(0.8, 0.8, 0.84, 1);
    const auto lit = UIColor::make(1, 0.87, 0.2, 1);
    const std::pair<std::weak_ptr<UIView>, std::weak_ptr<UILabel>> tabs[] = {
        {spiralUnderLineView, spiralLabel}, {borderUnderLineView, borderLabel}, {wingUnderLineView, wingLabel}};
    // All three tabs are dimmed first, so exactly one is lit afterwards whichever was lit before.
    for (const auto& [underline, label] : tabs) {
        requireOutlet(underline, kOwner, "underline view")->setHidden(true);
        requireOutlet(label, kOwner, "tab label")->setTextColor(dim);
    }
    // Any number other than 1 or 2 lights Wings.
    const auto& chosen = tabs[group == 1 ? 0 : group == 2 ? 1 : 2];
    requireOutlet(chosen.first, kOwner, "underline view")->setHidden(false);
    requireOutlet(chosen.second, kOwner, "tab label")->setTextColor(lit);
}

void SpiralViewController::scrollPickerToGroup(int group) {
    auto picker = requirePicker();
    // Cleared before the scroll begins, because the strip reports a group at every scroll step and
    // a leftover choice would hold the tabs on its own group during the slide.
    picker->chosenGroup.reset();
    picker->scrollToItem(IndexPath{picker->tabTargetRow(group), 0}, UICollectionViewScrollPositionCenteredHorizontally,
                         true);
}

void SpiralViewController::spiralBtnPressed(UIControl&) { scrollPickerToGroup(1); }
void SpiralViewController::BorderBtnPressed(UIControl&) { scrollPickerToGroup(2); }
void SpiralViewController::wingBtnPressed(UIControl&) { scrollPickerToGroup(3); }

void SpiralViewController::showSet(const std::shared_ptr<SpiralModel>& model) {
    auto layers = requirePanel()->editingView;
    if (!layers) return;
    const auto read = [](const std::optional<URL>& file) {
        return file ? PictureFileCache::shared().picture(*file) : nullptr;
    };
    // A null model, which is what the "none" cell sends, empties both layers and so removes the
    // set from the photo.
    layers->spiralBackImage = read(model ? model->getBackImage() : std::nullopt);
    layers->spiralFrontImage = read(model ? model->getFrontImage() : std::nullopt);
    layers->updateSpiralImages();
}

void SpiralViewController::didSelectSpiral(const std::shared_ptr<SpiralModel>& model) {
    // A choice made before the panel has its layers is not drawn here; canvasDidInitialize asks
    // the strip for it later.
    if (requirePanel()->editingView) showSet(model);
}

void SpiralViewController::canvasDidInitialize() {
    if (!requirePanel()->editingView) return;
    // Catches up with the choice the strip already holds. With no chosen model the layers stay as
    // they are.
    if (auto model = requirePicker()->selectedSpiralModel()) showSet(model);
}

void SpiralViewController::impactFeedback() {
    UIImpactFeedbackGenerator(UIImpactFeedbackStyle::heavy).impactOccurred();
}

void SpiralViewController::compareTouchDownButtonPressed(UIControl&) {
    impactFeedback();
    if (auto layers = requirePanel()->editingView) layers->setSpiralHidden(true);
}

void SpiralViewController::compareTouchUpButtonPressed(UIControl&) {
    if (auto layers = requirePanel()->editingView) layers->setSpiralHidden(false);
}

void SpiralViewController::compareDragOutsideButtonPressed(UIControl&) {
    if (auto layers = requirePanel()->editingView) layers->setSpiralHidden(false);
}

void SpiralViewController::saveButtonPressed(UIControl&) { prepareExport(); }

void SpiralViewController::prepareExport() {
    // The dimming view is kept in the field and handed back in on the next export; the picture is
    // rendered before the sheet is presented, so the export choices find it ready.
    backgroundViewForSaveVC = EditorExportFlow::showDimBackground(*view(), backgroundViewForSaveVC);
    renderFinalImage();
    presentExportSheet();
}

void SpiralViewController::renderFinalImage() {
    // The snapshot is taken of the editing view alone, so the tabs, strip and bars are not in it.
    // Without layers finalImage keeps its former value.
    if (auto layers = requirePanel()->editingView) finalImage = snapshotImage(*layers);
}

void SpiralViewController::presentExportSheet() { BackEraseExportViewController::presentFrom(*this, self()); }

void SpiralViewController::hideDimBackground() {
    // The view is only made transparent and stays in the field for the next export.
    if (backgroundViewForSaveVC) backgroundViewForSaveVC->setAlpha(0);
}

void SpiralViewController::didSelectSaveAsCopy() { EditorExportFlow::saveAsCopy(exportManager.get(), finalImage); }

void SpiralViewController::didSelectModifyOriginal() {
    EditorExportFlow::modifyOriginal(*this, exportManager.get(), *original, finalImage);
}

void SpiralViewController::didSelectShare() {
    EditorExportFlow::share(*this, exportManager.get(), finalImage,
                            [this] { return requireOutlet(saveButton, kOwner, "saveButton"); });
}

void SpiralViewController::crossBtnPressed(UIControl&) {
    std::weak_ptr<SpiralViewController> weak = self();
    AlertManager::showDiscardEditsAlert(*this, [weak](bool discard) {
        // The strong reference keeps the screen alive through the whole closing sequence, even
        // when the pop drops the navigation stack's hold on it. The opener is told first, then the
        // photo library and network notifications are stopped, and the pop comes last. Keeping the
        // edits, or a screen already gone, changes nothing.
        auto screen = weak.lock();
        if (!discard || !screen) return;
        if (auto opener = screen->spiralVCDelegate.lock()) opener->didCloseSpiral();
        PHPhotoLibrary::shared()->unregisterChangeObserver(std::static_pointer_cast<PHPhotoLibraryChangeObserver>(screen));
        if (screen->reachability) screen->reachability->stopNotifier();
        if (auto navigation = screen->navigationController()) navigation->popViewController(true);
    });
}

// On the photo library's queue.
void SpiralViewController::photoLibraryDidChange(const PHChange& change) { original->photoLibraryDidChange(change); }
