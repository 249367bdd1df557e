// The object-removal screen: creation, set-up and the button actions with the compare,
// save and back flows.

#include "Src/ObjectRemoval/EditingViewController.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/ProgressHUD/ProgressHUD.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Src/Extensions/UIViewExtensions.h"
#include "Src/Landing/EditorExportFlow.h"
#include "Src/Landing/ExportManager.h"
#include "Src/Shell/AlertManager.h"
#include "Src/Shell/CommonConstants.h"
#include "Src/Shell/Outlet.h"
#include "Src/Shell/ProgressShowViewController.h"

namespace {
// Sets the screen up around its picture and answers its buttons. setInputImage has to come before
// the view loads, because set-up puts originalImage into the panel and makes it the base of the
// history. Tool buttons go through selectOperation, apply goes through performInpaint, and undo
// and redo go to the history store, which reports back through its delegate. Compare parks the
// edited canvas in dataForInPaint while the original is shown. Leaving by back withdraws the
// observers before the presenter is told.
constexpr const char* kOwner = "EditingViewController";
}

// The undo store and the engine exist from the start but get their delegates in wireDelegates,
// since self() cannot be used during construction.
EditingViewController::EditingViewController()
    : undoRedoWrapper(std::make_shared<UndoRedoWrapper>()), inpainter(std::make_shared<ImageInpaint>()) {}

EditingViewController::~EditingViewController() {
    // The library holds observers weakly and the notification centre forgets destroyed
    // ones; withdrawing both here keeps neither calling into a screen being torn down.
    NotificationCenter::defaultCenter().removeObserver(this);
}

// Works only while a shared_ptr owns the screen; in the constructor or destructor shared_from_this
// would throw.
std::shared_ptr<EditingViewController> EditingViewController::self() {
    return std::static_pointer_cast<EditingViewController>(shared_from_this());
}

std::shared_ptr<CanvasPanelView> EditingViewController::requireContainer() const {
    return requireOutlet(containerView, kOwner, "containerView");
}

// Unlike requireContainer this accepts a missing panel and returns null, so callers have to test
// the result.
std::shared_ptr<MTKDrawingView> EditingViewController::drawingView() const {
    auto panel = containerView.lock();
    return panel ? panel->drawingView : nullptr;
}

std::shared_ptr<UIView> EditingViewController::rootView() {
    auto root = view();
    if (!root) fatalError("EditingViewController: no root view");
    return root;
}

void EditingViewController::setInputImage(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) {
    originalImage = image;
    // originalPhAsset is a reference into the asset watch, so this assignment also tells the watch
    // which asset to follow.
    originalPhAsset = asset;
}

void EditingViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // The landing screen shows it while it prepares the picture.
    ProgressHUD::dismiss();
    setupEditor();
    requireContainer()->canvasPanelCoordinateSpace = rootView();
    if (!modeSelectionPanel) fatalError("EditingViewController: outlet modeSelectionPanel is not connected");
    // Set before the saved mode is restored, so that a mode the panel reports while restoring
    // reaches this screen.
    modeSelectionPanel->delegate = std::static_pointer_cast<ModeSelectionPanelDelegate>(self());
    modeSelectionPanel->restoreSavedMode();
}

void EditingViewController::setupEditor() {
    // Comes first so that reports caused by the later steps, such as setting the panel's picture
    // or the base state, find their receiver.
    wireDelegates();
    roundCorners(*requireOutlet(seperatorView, kOwner, "seperatorView"), 4);
    requireContainer()->image = originalImage;
    exportManager = std::make_shared<ExportManager>();
    auto apply = requireOutlet(applyButton, kOwner, "applyButton");
    // Half the height gives round ends: the layout makes this button 40 points high, so the radius
    // is 20.
    roundCorners(*apply, apply->frame().size.height / 2);
    saveBaseUndoState();
    updateEraseButton();
    updateApplyButton();
    setFitButtonActive(false);
    progressShowController = nullptr;
    auto badge = requireOutlet(zoomView, kOwner, "zoomView");
    badge->setHidden(true);
    // The badge lies over the canvas, and with its touches off a finger there still reaches the
    // picture below.
    badge->setUserInteractionEnabled(false);
    roundCorners(*badge, 20);
    auto save = requireOutlet(saveButton, kOwner, "saveButton");
    save->layer()->setCornerRadius(save->frame().size.height / 2);
    inpaintingModelManager = InpaintingModelManager::shared();
    // The manager is shared, so this takes its delegate over from whichever object set it before.
    inpaintingModelManager->delegate = std::static_pointer_cast<InpaintingModelManagerDelegate>(self());
}

void EditingViewController::wireDelegates() {
    auto me = self();
    inpainter->setDelegate(std::static_pointer_cast<InpaintDelegate>(me));
    undoRedoWrapper->delegate = std::static_pointer_cast<UndoRedoWrapperDelegate>(me);
    requireContainer()->containerViewDelegate = std::static_pointer_cast<CanvasPanelViewDelegate>(me);
    PHPhotoLibrary::shared()->registerChangeObserver(std::static_pointer_cast<PHPhotoLibraryChangeObserver>(me));
    std::weak_ptr<EditingViewController> weak = me;
    NotificationCenter::defaultCenter().addObserver(
        std::weak_ptr<void>(me),
        [weak](const Notification& notification) { if (auto s = weak.lock()) s->becomeActive(notification); },
        UIApplicationDidBecomeActiveNotification);
}

void EditingViewController::saveBaseUndoState() {
    // Without a picture there is no base state to go back to, and the undo and redo buttons stay
    // as the layout made them.
    if (!originalImage) return;
    isBlankStateSaved = false;
    undoRedoWrapper->setBaseState(originalImage);
    updateUndoRedoButtons();
}

void EditingViewController::quickButtonPressed(UIControl&) {
    // Raised even when quick is already selected, because selectOperation then returns without
    // doing anything.
    isBlankStateSaved = true;
    selectOperation(OperationType::quick);
}

void EditingViewController::brushButtonPressed(UIControl&) { selectOperation(OperationType::draw); }

void EditingViewController::lassoButtonPressed(UIControl&) { selectOperation(OperationType::lasso); }

void EditingViewController::eraseButtonPressed(UIControl&) { selectOperation(OperationType::remove); }

void EditingViewController::brushSettingButtonPressed(UIControl&) {
    if (currentlySelectedOperation == OperationType::lasso) return;
    presentBrushSettings();
}

// With the flag raised, the first press only puts back what the history holds, and the flag drops;
// the second press steps back in the store. An unset flag counts as false.
void EditingViewController::undoButtonPressed(UIControl&) {
    if (isBlankStateSaved.value_or(false)) {
        restoreFromHistory();
        isBlankStateSaved = false;
    } else {
        undoRedoWrapper->undo();
    }
}

void EditingViewController::redoButtonPressed(UIControl&) { undoRedoWrapper->redo(); }

void EditingViewController::imageFitButtonPressed(UIControl&) { requireContainer()->fitToScreen(); }

void EditingViewController::applyButtonPressed(UIControl&) { performInpaint(); }

void EditingViewController::basicModeSelected(UIControl&) { inpaintModeType = InpaintModeType::basic; }

void EditingViewController::mlApplyButtonPressed(UIControl&) {
    if (!inpaintButton) fatalError("EditingViewController: outlet inpaintButton is not connected");
    inpaintButton->setBackgroundColor(UIColor::make(0, 1, 0, 0.4));
    // This action does not pass through performInpaint, so it has to test for a running removal
    // itself.
    if (!inpaintingModelManager || removalRunning_) return;
    auto pair = currentImageAndMask();
    if (!pair) return;
    removalRunning_ = true;
    std::weak_ptr<EditingViewController> weak = self();
    inpaintingModelManager->inpaint(pair->image, pair->maskImage, [weak](UIImageRef result) {
        auto screen = weak.lock();
        if (!screen) return;
        if (result) screen->inpaintedImage(result);
        else DispatchQueue::main()->async([weak] { if (auto s = weak.lock()) s->failRemoval(); });
    });
}

void EditingViewController::beginCompare() {
    playImpactFeedback(UIImpactFeedbackStyle::heavy);
    // Emptied first: if the canvas cannot be read back, endCompare finds nothing, not a pair left
    // from an earlier compare.
    dataForInPaint.reset();
    // The read-back has to happen before the original replaces the canvas content, or the edits
    // would have nothing to come back from.
    if (auto canvas = exportCanvas()) dataForInPaint = ImageAndMask{canvas->first, canvas->second};
    if (!originalImage) return;
    requireContainer()->restoreImageAndMask(originalImage, nullptr);
}

void EditingViewController::endCompare() {
    // One touch can report its end more than once, for example drag outside and then up outside.
    // The first report restores and empties the pair, and the later ones stop here.
    if (!dataForInPaint) return;
    requireContainer()->restoreImageAndMask(dataForInPaint->image, dataForInPaint->maskImage);
    dataForInPaint.reset();
}

void EditingViewController::endCompareOutside() { endCompare(); }

void EditingViewController::saveButtonPressed(UIControl&) {
    // The view returned is kept and passed in again at the next save.
    backgroundViewForSaveVC = EditorExportFlow::showDimBackground(*rootView(), backgroundViewForSaveVC);
    presentExportSheet();
}

void EditingViewController::backButtonPressed(UIControl&) {
    std::weak_ptr<EditingViewController> weak = self();
    AlertManager::showDiscardEditsAlert(*this, [weak](bool discard) {
        auto screen = weak.lock();
        if (!discard || !screen) return;
        if (auto navigation = screen->navigationController()) navigation->popViewController(true);
        // Done now and not left to the destructor, because the queued call below keeps the screen
        // alive beyond this point.
        screen->stopObserving();
        // The queued call keeps the screen alive until it has run.
        DispatchQueue::main()->async([screen] {
            if (auto presenter = screen->editingVCDelegate.lock()) presenter->didCloseEditing();
        });
    });
}

void EditingViewController::stopObserving() {
    // Needs self(), so it has to run while the screen is still owned and cannot be called from the
    // destructor.
    PHPhotoLibrary::shared()->unregisterChangeObserver(std::static_pointer_cast<PHPhotoLibraryChangeObserver>(self()));
    NotificationCenter::defaultCenter().removeObserver(this);
}
