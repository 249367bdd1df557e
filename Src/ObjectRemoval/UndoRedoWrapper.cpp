/*
 * Connects the undo manager, the picture store and the screen. setBaseState comes first and
 * records the starting picture with a clear mask as level 0; an edit is then recorded by
 * updateCanvasModel, which loads the new pair, and saveState, which commits it one level up. Undo
 * and redo return through the delegate callbacks, which load the stored pair into the canvas model
 * before telling the screen.
 */
#include "Src/ObjectRemoval/UndoRedoWrapper.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIGraphics.h"

UndoRedoWrapper::UndoRedoWrapper() = default;

void UndoRedoWrapper::setBaseState(const UIImageRef& image) {
    resetCanvasModel(image);
    // Needs the wrapper to be owned by a shared pointer already, so this cannot move into the
    // constructor.
    undoRedoManager->undoRedoDelegate = std::static_pointer_cast<UndoRedoManagerProtocol>(shared_from_this());
    ProjectStateModel state(dataController);
    state.commit(*dataController->currentCanvasModel);
    undoRedoManager->setBaseState(state);
}

void UndoRedoWrapper::resetCanvasModel(const UIImageRef& image) {
    UIGraphicsImageRendererFormat format;
    format.scale = 1;
    format.opaque = false;
    // A fresh renderer context starts fully transparent: the all-clear mask.
    UIImageRef mask = image ? UIGraphicsImageRenderer(image->size(), format).image([](auto&) {}) : nullptr;
    if (!mask) fatalError("UndoRedoWrapper: cannot make the clear mask");
    CanvasModel& model = *dataController->currentCanvasModel;
    model.setImages(image, mask);
    // Both flags must be up, or the base commit would leave the state with ids that name no stored
    // picture.
    model.isOriginalImageChanged = true;
    model.isMaskImageChanged = true;
}

void UndoRedoWrapper::saveState() {
    std::shared_ptr<CanvasModel> model = dataController->currentCanvasModel;
    undoRedoManager->saveState([model](ProjectStateModel& next) { next.commit(*model); });
}

bool UndoRedoWrapper::canUndo() const { return undoRedoManager->canUndo(); }

bool UndoRedoWrapper::canRedo() const { return undoRedoManager->canRedo(); }

void UndoRedoWrapper::undo() { undoRedoManager->undo(); }

void UndoRedoWrapper::redo() { undoRedoManager->redo(); }

void UndoRedoWrapper::updateCanvasModel(const UIImageRef& image, const UIImageRef& mask, bool isImageChanged) {
    CanvasModel& model = *dataController->currentCanvasModel;
    model.setImages(image, mask);
    model.isMaskImageChanged = true;
    // When false, the next level reuses the previous picture's id and only the mask is stored
    // anew.
    model.isOriginalImageChanged = isImageChanged;
}

UIImageRef UndoRedoWrapper::currentImage() const { return dataController->currentCanvasModel->currentOriginalImage(); }

UIImageRef UndoRedoWrapper::currentMask() const { return dataController->currentCanvasModel->currentMaskImage(); }

void UndoRedoWrapper::historyDidChange() {
    if (auto screen = delegate.lock()) screen->undoAvailabilityDidChange();
}

void UndoRedoWrapper::didApplyUndoState(const ProjectStateModel& state) {
    state.restore(*dataController->currentCanvasModel);
    if (auto screen = delegate.lock()) screen->didRestoreState();
}

void UndoRedoWrapper::didApplyRedoState(const ProjectStateModel& state) { didApplyUndoState(state); }
