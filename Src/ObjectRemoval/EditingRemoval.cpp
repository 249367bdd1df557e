// The object-removal screen's removal dispatch, history save and tool-bar state.

#include "Src/ObjectRemoval/EditingViewController.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/Landing/BackEraseExportViewController.h"
#include "Src/Shell/AlertManager.h"
#include "Src/Shell/Outlet.h"
#include "Src/Shell/ProgressShowViewController.h"

namespace {

// Takes a removal from the marked canvas to an engine and back, and keeps the tool bar in step
// with the canvas. The picture and mask are read back as a pair, tested for marks, and sent to the
// patch engine or the model manager according to inpaintModeType. removalRunning_ is raised when
// an engine starts and lowered by finishRemoval or failRemoval, and performInpaint refuses a
// second run in between. History saves use the same kind of pair, and the button updates read the
// mask back themselves unless the caller already knows whether it is empty.
constexpr const char* kOwner = "EditingViewController";

// Nothing ties name to outlet: the caller passes both, so they have to be kept matching when a
// button is renamed.
void setPicture(const std::weak_ptr<UIButton>& outlet, const char* name, const std::string& picture) {
    requireOutlet(outlet, kOwner, name)->setImage(UIImage::named(picture), UIControlStateNormal);
}

}  // namespace

// Empty when there is no canvas. Otherwise the picture comes first and the mask second, the order
// currentImageAndMask and isMaskEmpty rely on.
std::optional<std::pair<UIImageRef, UIImageRef>> EditingViewController::exportCanvas() {
    auto canvas = drawingView();
    if (!canvas) return std::nullopt;
    return canvas->exportImageAndMask();
}

// A value here means that a canvas existed, not that both images do, which is why performInpaint
// still tests each pointer.
std::optional<EditingViewController::ImageAndMask> EditingViewController::currentImageAndMask() {
    auto canvas = exportCanvas();
    if (!canvas) return std::nullopt;
    return ImageAndMask{canvas->first, canvas->second};
}

void EditingViewController::performInpaint() { performInpaint(currentImageAndMask()); }

void EditingViewController::performInpaint(const std::optional<ImageAndMask>& pair) {
    // One engine per screen: a removal waits until the previous result has been applied.
    if (removalRunning_) return;
    // Has to come before the emptiness test, which dereferences maskImage.
    if (!pair || !pair->image || !pair->maskImage) return;
    // Nothing marked (a stroke wholly outside the picture): no engine runs and nothing is recorded.
    if (inpainter->isMaskEmpty(*pair->maskImage)) return;
    // Every mode other than basic takes the model route, so a further InpaintModeType value would
    // land there without a change here.
    if (inpaintModeType == InpaintModeType::basic) inpaintWithPatchEngine(pair->image, pair->maskImage);
    else inpaintWithModel(pair->image, pair->maskImage);
}

// The flag and the progress screen are touched only once the size gate has passed, so a refusal
// leaves no running state to undo.
void EditingViewController::inpaintWithPatchEngine(const UIImageRef& image, const UIImageRef& mask) {
    if (!inpainter->shouldProcessImage(*mask)) {
        // Refused by the size gate: keep the picture and the history, record nothing, and say
        // why. A quick stroke's marks go with the refusal, so the next one starts clean.
        if (currentlySelectedOperation == OperationType::quick)
            if (auto canvas = drawingView()) canvas->clearMarks();
        AlertManager::showAlert(*this, "Cannot remove",
                                "The marked area is too small or too large. Mark less than 60% of the picture.");
        return;
    }
    removalRunning_ = true;
    showProgressScreen(true);
    // The engine gets its input last: the flag and the progress screen must be in place before it
    // can report progress or a result.
    inpainter->setImage(*image, *mask);
}

void EditingViewController::inpaintWithModel(const UIImageRef& image, const UIImageRef& mask) {
    showProgressScreen(false);
    if (!inpaintingModelManager) return;
    removalRunning_ = true;
    // The completion holds the screen weakly, so a model run that outlasts the screen does not
    // keep it alive, and its result is dropped.
    std::weak_ptr<EditingViewController> weak = self();
    inpaintingModelManager->inpaint(image, mask, [weak](UIImageRef result) {
        if (auto screen = weak.lock()) screen->finishModelInpaint(result);
    });
}

// On the model's worker queue.
void EditingViewController::finishModelInpaint(const UIImageRef& result) {
    std::weak_ptr<EditingViewController> weak = self();
    if (!result) {
        // No picture: nothing changes, but the running state must end and the user hears why.
        DispatchQueue::main()->async([weak] { if (auto s = weak.lock()) s->failRemoval(); });
        return;
    }
    // The model's picture enters by the same InpaintDelegate method the patch engine reports to,
    // so both routes share one way in for results.
    inpaintedImage(result);
    DispatchQueue::main()->async([weak] { if (auto s = weak.lock()) s->completeProgress(); });
}

// Ends a run that gave no picture. Callers queue it on the main queue, because it changes
// removalRunning_ and presents an alert.
void EditingViewController::failRemoval() {
    removalRunning_ = false;
    // Read before completeProgress, which can set off the dismissal and so change the answer.
    const bool progressShown = progressShowController && progressShowController->presentingViewController();
    completeProgress();
    std::weak_ptr<EditingViewController> weak = self();
    auto tell = [weak] {
        if (auto s = weak.lock()) s->presentSimpleAlert("Removal failed", "The object could not be removed. Try again!");
    };
    // A screen presents one screen at a time: the alert waits for the progress screen's fade.
    if (progressShown) DispatchQueue::main()->asyncAfter(ProgressShowViewController::kFadeDuration + 0.1, tell);
    else tell();
}

// Does nothing when no progress screen has been made, so callers need not know whether their route
// showed one.
void EditingViewController::completeProgress() {
    if (progressShowController) progressShowController->updateProgress(1.0f);
}

void EditingViewController::finishRemoval() {
    // Lowered whether or not a progress screen is up; while it stays set, performInpaint turns
    // every removal away.
    removalRunning_ = false;
    // The engine may hand back a result without reaching 100 % (nothing marked at its
    // working size); the progress screen must not stay up then.
    if (progressShowController && progressShowController->presentingViewController() &&
        !progressShowController->isBeingDismissed())
        progressShowController->updateProgress(1.0f);
}

// Each run gets a new progress screen, and the stored pointer moves to it, so completeProgress
// reaches the latest one only.
void EditingViewController::showProgressScreen(bool withPercent) {
    progressShowController = UIStoryboard::make("EditingSubviews")
                                 ->instantiateViewController<ProgressShowViewController>("ProgressShowViewController");
    // This style keeps the editor's own view in place underneath, so the picture can stay visible
    // behind the progress screen.
    progressShowController->setModalPresentationStyle(UIModalPresentationStyle::overCurrentContext);
    progressShowController->showProgressWithPercent = withPercent;
    std::weak_ptr<EditingViewController> weak = self();
    present(progressShowController, false, [weak] { if (auto s = weak.lock()) s->updateApplyButton(); });
}

void EditingViewController::saveUndoState() { saveUndoState(currentImageAndMask()); }

// The flag drops even when there is no pair to store, so the next press of undo steps back through
// undoRedoWrapper instead of calling restoreFromHistory.
void EditingViewController::saveUndoState(const std::optional<ImageAndMask>& pair) {
    isBlankStateSaved = false;
    if (!pair) return;
    // saveState takes no picture of its own, so the wrapper has to be given the new pair first.
    undoRedoWrapper->updateCanvasModel(pair->image, pair->maskImage, true);
    undoRedoWrapper->saveState();
}

// Tries the cheapest answer first: a mask the caller has, then a canvas without marks, and only
// then a full read-back. A missing canvas or mask counts as empty.
bool EditingViewController::isMaskEmpty(const UIImageRef& mask) {
    if (mask) return inpainter->isMaskEmpty(*mask);
    // A mask never stamped since it was made needs no read-back to be known empty.
    if (auto view = drawingView(); view && view->hasNoMarks()) return true;
    auto canvas = exportCanvas();
    if (!canvas || !canvas->second) return true;
    return inpainter->isMaskEmpty(*canvas->second);
}

// Choosing the current tool again changes nothing, so the tool buttons do not act as toggles. The
// eraser has no branch here because updateEraseButton sets its picture.
void EditingViewController::selectOperation(OperationType operation) {
    if (operation == currentlySelectedOperation) return;
    // Plain pictures and lasso mode off are the common starting point, so leaving the lasso needs
    // no branch of its own.
    resetToolButtons();
    if (operation == OperationType::quick) setPicture(quickButton, "quickButton", "Quick_active");
    else if (operation == OperationType::draw) setPicture(brushButton, "brushButton", "Brush_active");
    else if (operation == OperationType::lasso) {
        setPicture(lassoButton, "lassoButton", "Lasso_active");
        requireContainer()->setLassoMode(true);
    }
    if (auto canvas = drawingView()) canvas->setDrawingMode(operation);
    // Must precede the three updates, which read it. Going from quick to brush with the old value
    // still set, updateApplyButton would hide the apply button.
    currentlySelectedOperation = operation;
    updateApplyButton();
    updateEraseButton();
    updateBrushSettingButton();
}

void EditingViewController::resetToolButtons() {
    setPicture(quickButton, "quickButton", "Quick");
    setPicture(brushButton, "brushButton", "Brush");
    setPicture(lassoButton, "lassoButton", "Lasso");
    requireContainer()->setLassoMode(false);
}

void EditingViewController::updateEraseButton(std::optional<bool> maskEmpty) {
    auto eraser = requireOutlet(eraseButton, kOwner, "eraseButton");
    // While erasing, the button stays lit and touchable even if the last mark has just been rubbed
    // out.
    if (currentlySelectedOperation == OperationType::remove) {
        eraser->setImage(UIImage::named("Eraser_active"), UIControlStateNormal);
        eraser->setUserInteractionEnabled(true);
        return;
    }
    const bool empty = maskEmpty ? *maskEmpty : isMaskEmpty();
    eraser->setImage(UIImage::named(empty ? "Eraser_deactive" : "Eraser"), UIControlStateNormal);
    eraser->setUserInteractionEnabled(!empty);
}

void EditingViewController::updateApplyButton(std::optional<bool> maskEmpty) {
    auto apply = requireOutlet(applyButton, kOwner, "applyButton");
    // Quick returns before the canvas check, so set-up, which starts in quick, gets through here
    // even without a canvas.
    if (currentlySelectedOperation == OperationType::quick) {
        apply->setHidden(true);
        return;
    }
    if (!drawingView()) fatalError("EditingViewController: a tool other than quick without a canvas");
    const bool empty = maskEmpty ? *maskEmpty : isMaskEmpty();
    apply->setHidden(false);
    apply->setImage(UIImage::named(empty ? "apply" : "apply_active"), UIControlStateNormal);
    apply->setUserInteractionEnabled(!empty);
}

void EditingViewController::updateUndoButton() {
    const bool can = undoRedoWrapper->canUndo();
    auto undo = requireOutlet(undoButton, kOwner, "undoButton");
    undo->setImage(UIImage::named(can ? "Undo" : "Undo_deactive"), UIControlStateNormal);
    undo->setEnabled(can);
}

void EditingViewController::updateRedoButton() {
    const bool can = undoRedoWrapper->canRedo();
    auto redo = requireOutlet(redoButton, kOwner, "redoButton");
    redo->setImage(UIImage::named(can ? "Redo" : "Redo_deactive"), UIControlStateNormal);
    redo->setEnabled(can);
}

// Disabled for the lasso only, in agreement with the test in brushSettingButtonPressed.
void EditingViewController::updateBrushSettingButton() {
    const bool lasso = currentlySelectedOperation == OperationType::lasso;
    auto button = requireOutlet(brushSettingsButton, kOwner, "brushSettingsButton");
    button->setImage(UIImage::named(lasso ? "BrushSetting_deactive" : "BrushSetting"), UIControlStateNormal);
    button->setEnabled(!lasso);
}

void EditingViewController::updateUndoRedoButtons() {
    updateRedoButton();
    updateUndoButton();
}

void EditingViewController::presentBrushSettings() {
    auto popup = UIStoryboard::make("EditingSubviews")
                     ->instantiateViewController<BrushSettingViewController>("BrushSettingViewController");
    if (currentlySelectedOperation == OperationType::cloneStamp) popup->isCloneType = true;
    popup->brushSliderDelegate = std::static_pointer_cast<BrushSettingViewControllerDelegate>(self());
    popup->setModalPresentationStyle(UIModalPresentationStyle::overCurrentContext);
    std::weak_ptr<EditingViewController> weak = self();
    std::weak_ptr<BrushSettingViewController> weakPopup = popup;
    // The values are set in the completion, once the popup has been presented. Both ends are held
    // weakly, and if either has gone nothing is set.
    present(popup, false, [weak, weakPopup] {
        auto screen = weak.lock();
        auto shown = weakPopup.lock();
        if (screen && shown) shown->setInitialValues(screen->brushSliderValue, static_cast<float>(screen->opacityValue));
    });
}

void EditingViewController::presentExportSheet() { BackEraseExportViewController::presentFrom(*this, self()); }

void EditingViewController::hideDimBackground() {
    // Made transparent but kept, so that saveButtonPressed can hand the same view back to
    // showDimBackground.
    if (backgroundViewForSaveVC) backgroundViewForSaveVC->setAlpha(0);
}

void EditingViewController::playImpactFeedback(UIImpactFeedbackStyle style) {
    UIImpactFeedbackGenerator(style).impactOccurred();
}
