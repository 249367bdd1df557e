// The object-removal screen's answers to its canvas panel, engines, history, brush popup,
// save/share sheet and the photo library.

#include "Src/ObjectRemoval/EditingViewController.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Src/Landing/EditorExportFlow.h"
#include "Src/ObjectRemoval/WholeNumber.h"
#include "Src/Shell/Outlet.h"
#include "Src/Shell/ProgressShowViewController.h"

#include <sstream>

namespace {
constexpr const char* kOwner = "EditingViewController";
}

// In quick mode the end of a stroke starts the removal; in other modes, or without a canvas, the
// pair goes to the history. A missing pair or mask counts as empty for the two buttons.
void EditingViewController::handleStrokeEnded() {
    auto canvas = drawingView();
    const auto mode = canvas ? canvas->drawingMode() : std::nullopt;
    // One read-back serves the removal or the history save and both button tests.
    const std::optional<ImageAndMask> pair = currentImageAndMask();
    bool empty = !pair || !pair->maskImage || isMaskEmpty(pair->maskImage);
    if (mode == OperationType::quick) {
        // canvas is not null here, since mode can equal quick only when it was read from one. The
        // marks are tested after this call because the earlier result came from a read-back made
        // before it.
        performInpaint(pair);
        if (canvas->hasNoMarks()) empty = true;  // a refusal cleared them
    } else {
        saveUndoState(pair);
    }
    updateEraseButton(empty);
    updateApplyButton(empty);
}

void EditingViewController::setFitButtonActive(bool active) {
    requireOutlet(imageFitButton, kOwner, "imageFitButton")
        ->setImage(UIImage::named(active ? "Fit" : "Fit_deactive"), UIControlStateNormal);
}

// Button and label use the same whole number, so the Fit button is inactive exactly when the label
// reads 100%.
void EditingViewController::zoomDidChange(float percent) {
    const auto whole = truncatedWholeNumber(static_cast<double>(percent));
    setFitButtonActive(whole != 100);
    requireOutlet(zoomViewLabel, kOwner, "zoomViewLabel")->setText(std::to_string(whole) + "%");
}

void EditingViewController::setZoomLabelVisible(bool visible) {
    requireOutlet(zoomView, kOwner, "zoomView")->setHidden(!visible);
}

void EditingViewController::dismissMirrorAndHints() {
    // Only a chooser on screen is open: its field outlives it (back, a choice, the brush), and a
    // stale one would turn the clone stamp back on under whatever tool is current.
    if (mirrorBG && mirrorBG->superview()) {
        if (!cloneBarBg) fatalError("EditingViewController: mirror chooser without a clone bar");
        // Comes back through didTapBrush, which takes the chooser off the screen but leaves its
        // field set; the field is cleared below. The superview test has to come before that
        // removal, or the brush would not be selected.
        cloneBarBg->selectBrush();
    }
    if (mirrorBG) mirrorBG->removeFromSuperview();
    mirrorBG = nullptr;
    if (labelView) labelView->removeFromSuperview();
    if (triangleView) triangleView->removeFromSuperview();
}

void EditingViewController::dismissHints() {
    if (triangleView) triangleView->removeFromSuperview();
    if (labelView) labelView->removeFromSuperview();
}

// From the patch engine's queue.
void EditingViewController::setProgress(float progress) {
    // The views are touched on the main queue, and the weak pointer lets the screen go away while
    // a progress value is still waiting there.
    std::weak_ptr<EditingViewController> weak = self();
    DispatchQueue::main()->async([weak, progress] {
        auto screen = weak.lock();
        if (!screen) return;
        std::ostringstream line;
        line << "Print progress " << progress;
        Log::print(line.str());
        if (screen->progressShowController) screen->progressShowController->updateProgress(progress);
    });
}

// From an engine's queue.
void EditingViewController::inpaintedImage(const UIImageRef& image) {
    auto canvas = drawingView();
    std::weak_ptr<EditingViewController> weak = self();
    // There is no canvas to take the picture, but the removal still has to be finished, so that
    // step is sent to the main queue alone.
    if (!canvas) {
        DispatchQueue::main()->async([weak] { if (auto s = weak.lock()) s->finishRemoval(); });
        return;
    }
    // The canvas is held strongly, so the result goes to the one found when it arrived, even if
    // the screen has another by the time this runs.
    DispatchQueue::main()->async([weak, canvas, image] {
        if (auto screen = weak.lock()) screen->applyInpaintResult(canvas, image);
    });
}

// The picture is replaced before the state is saved, so the history records the result and not the
// picture from before the removal. The erase and apply buttons are updated after that, from the
// new state.
void EditingViewController::applyInpaintResult(const std::shared_ptr<MTKDrawingView>& canvas, const UIImageRef& image) {
    updateUndoRedoButtons();
    canvas->replaceImage(image);
    saveUndoState();
    updateEraseButton();
    updateApplyButton();
    finishRemoval();
}

// Reads whatever state the history now points at, so the undo or redo step has to be made before
// this call.
void EditingViewController::restoreFromHistory() {
    requireContainer()->restoreImageAndMask(undoRedoWrapper->currentImage(), undoRedoWrapper->currentMask());
    // A restored mask with marks cannot stay in quick mode, where the end of the next stroke would
    // start a removal; draw lets the user go on marking.
    if (currentlySelectedOperation == OperationType::quick && !isMaskEmpty(undoRedoWrapper->currentMask()))
        selectOperation(OperationType::draw);
    updateEraseButton();
    updateApplyButton();
}

void EditingViewController::brushSizeDidChange(float value) {
    requireContainer()->setBrushSize(value);
    brushSliderValue = value;
}

// The value is kept on the screen even without a canvas, whereas a brush size needs the container
// to be there.
void EditingViewController::opacityDidChange(float value) {
    if (auto canvas = drawingView()) canvas->brushOpacity = value;
    opacityValue = static_cast<double>(value);
}

// exportCanvas may give nothing, and the choice then has no effect.
void EditingViewController::didSelectSaveAsCopy() {
    auto canvas = exportCanvas();
    if (canvas) EditorExportFlow::saveAsCopy(exportManager.get(), canvas->first);
}

void EditingViewController::didSelectModifyOriginal() {
    auto canvas = exportCanvas();
    if (canvas) EditorExportFlow::modifyOriginal(*this, exportManager.get(), *original, canvas->first);
}

void EditingViewController::didSelectShare() {
    auto canvas = exportCanvas();
    if (!canvas) return;
    // The button is passed as a function, so the outlet is looked up when the flow asks for it and
    // not at this point.
    EditorExportFlow::share(*this, exportManager.get(), canvas->first,
                            [this] { return requireOutlet(saveButton, kOwner, "saveButton"); });
}

// The photo library can change while the app is inactive, so the original is checked again on
// return.
void EditingViewController::becomeActive(const Notification&) { checkOriginalAsset(); }
