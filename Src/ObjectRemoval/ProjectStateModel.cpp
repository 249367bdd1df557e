/*
 * Commits a canvas to a history level and loads it back. A commit moves the store's window of
 * levels, stores changed pictures, notes both ids as used at this level and then drops pictures
 * unused in the window. A restore looks up the same two ids.
 */
#include "Src/ObjectRemoval/ProjectStateModel.h"

#include <algorithm>
#include <limits>

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UUID.h"
#include "Src/ObjectRemoval/CanvasModel.h"
#include "Src/ObjectRemoval/UndoRedoConstants.h"
#include "Src/ObjectRemoval/UndoRedoDataController.h"

ProjectStateModel::ProjectStateModel(std::shared_ptr<UndoRedoDataController> store)
    : dataController(std::move(store)),
      operationUUID(UUID().uuidString()),
      originalImageID(UUID().uuidString()),
      maskImageID(UUID().uuidString()) {}

void ProjectStateModel::commit(CanvasModel& canvasModel) {
    UndoRedoDataController& store = *dataController;
    const std::int64_t depth = UndoRedoConstants::maximumUndoLevels;
    if (undoLevelIndex < std::numeric_limits<std::int64_t>::min() + depth) fatalError("Undo level out of range");
    store.currentMaximumUndoLevel = undoLevelIndex;
    // The window reaches 15 levels down: at level 20 with an old minimum of 4 it becomes 5...20.
    // The outer min keeps the lower bound from passing the current level.
    store.currentMinimumUndoLevel =
        std::min(undoLevelIndex, std::max(store.currentMinimumUndoLevel, undoLevelIndex - depth));

    // An unchanged picture keeps the id carried over from the preceding state, so levels can share
    // one stored copy.
    if (canvasModel.isMaskImageChanged) {
        maskImageID = UUID().uuidString();
        store.insertImage(canvasModel.currentMaskImage(), maskImageID);
    }
    if (canvasModel.isOriginalImageChanged) {
        originalImageID = UUID().uuidString();
        store.insertImage(canvasModel.currentOriginalImage(), originalImageID);
    }
    canvasModel.isMaskImageChanged = false;
    canvasModel.isOriginalImageChanged = false;

    // Must come before the sweep, where an id without a level in the window counts as unused.
    store.addLevel(undoLevelIndex, maskImageID);
    store.addLevel(undoLevelIndex, originalImageID);

    // A copy, because removeImage erases from the set being walked.
    const std::set<std::string> ids = store.allImageIDSet;
    for (const std::string& id : ids) {
        if (store.isUsedInWindow(store.currentMinimumUndoLevel, store.currentMaximumUndoLevel, id)) continue;
        store.removeLevels(id);
        store.removeImage(id);
    }
}

void ProjectStateModel::restore(CanvasModel& canvasModel) const {
    UIImageRef mask = dataController->imageForID(maskImageID);
    if (!mask) return;
    UIImageRef picture = dataController->imageForID(originalImageID);
    if (!picture) return;
    canvasModel.setImages(picture, mask);
    // The loaded pair is already stored under these ids, so the next commit need not store it
    // again.
    canvasModel.isOriginalImageChanged = false;
    canvasModel.isMaskImageChanged = false;
}
