/*
 * Holds pictures by id beside a list of the levels using each id. Separate calls fill and clear
 * the two, so dropping an id completely takes both removeLevels and removeImage.
 */
#include "Src/ObjectRemoval/UndoRedoDataController.h"

void UndoRedoDataController::addLevel(std::int64_t level, const std::string& id) { mapIDToUndoLevel[id].push_back(level); }

bool UndoRedoDataController::isUsedInWindow(std::int64_t lowest, std::int64_t highest, const std::string& id) const {
    auto levels = mapIDToUndoLevel.find(id);
    if (levels == mapIDToUndoLevel.end()) return false;
    // Both ends of the window count: level 5 is used in 5...20, level 4 is not.
    for (std::int64_t level : levels->second)
        if (lowest <= level && level <= highest) return true;
    return false;
}

void UndoRedoDataController::removeLevels(const std::string& id) {
    // The key goes too: a dropped id never comes back, so keeping it would only grow the map.
    mapIDToUndoLevel.erase(id);
}

void UndoRedoDataController::removeImage(const std::string& id) {
    mapAllImages.erase(id);
    allImageIDSet.erase(id);
}

void UndoRedoDataController::insertImage(const UIImageRef& image, const std::string& id) {
    mapAllImages[id] = image;
    allImageIDSet.insert(id);
}

UIImageRef UndoRedoDataController::imageForID(const std::string& id) const {
    auto image = mapAllImages.find(id);
    // Null marks an unknown id; ProjectStateModel::restore then leaves the canvas as it was.
    return image == mapAllImages.end() ? nullptr : image->second;
}
