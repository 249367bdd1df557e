#pragma once
// One history state: its identity, its level and the ids of its picture and mask in the store.

#include <cstdint>
#include <memory>
#include <string>

class CanvasModel;
class UndoRedoDataController;

struct ProjectStateModel {
    std::shared_ptr<UndoRedoDataController> dataController;
    std::string operationUUID;
    std::int64_t undoLevelIndex = 0;
    std::string originalImageID;
    std::string maskImageID;

    // The pair an undo or redo step exchanges.
    struct ComparedDifference;

    // A level-0 state with fresh ids.
    explicit ProjectStateModel(std::shared_ptr<UndoRedoDataController> dataController);

    // Stores the model's changed pictures under fresh ids, records the level and drops what
    // has left the window.
    void commit(CanvasModel& canvasModel);
    // Loads this state's pair into the model; nothing when either picture has left the store.
    void restore(CanvasModel& canvasModel) const;
    ComparedDifference compared(const ProjectStateModel& next) const;

    // Identity is the operation id alone.
    bool operator==(const ProjectStateModel& other) const { return operationUUID == other.operationUUID; }
    bool operator!=(const ProjectStateModel& other) const { return !(*this == other); }
};

struct ProjectStateModel::ComparedDifference {
    ProjectStateModel previousState;
    ProjectStateModel nextState;
    bool isChanged() const { return previousState != nextState; }
};

inline ProjectStateModel::ComparedDifference ProjectStateModel::compared(const ProjectStateModel& next) const {
    return {*this, next};
}
