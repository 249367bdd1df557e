#pragma once
// Keeps the current history state and registers, for every change, the step that reverts it
// with the platform undo manager (15 levels).

#include <functional>
#include <memory>
#include <optional>

#include "Platform/Foundation/UndoManager.h"
#include "Src/ObjectRemoval/ProjectStateModel.h"

class UndoRedoManagerProtocol {
public:
    virtual ~UndoRedoManagerProtocol() = default;
    // After every applied change, always posted to the main queue.
    virtual void historyDidChange() = 0;
    virtual void didApplyUndoState(const ProjectStateModel& state) = 0;
    virtual void didApplyRedoState(const ProjectStateModel& state) = 0;
};

class UndoRedoManager : public std::enable_shared_from_this<UndoRedoManager> {
public:
    UndoRedoManager();
    virtual ~UndoRedoManager() = default;

    std::weak_ptr<UndoRedoManagerProtocol> undoRedoDelegate;
    const std::shared_ptr<UndoManager> activeUndoRedoManager = std::make_shared<UndoManager>();
    std::optional<ProjectStateModel> projectState;
    bool needToNotify = false;

    virtual void setBaseState(const ProjectStateModel& state);
    virtual void setUndoLevelLimit();
    virtual void undo();
    virtual void redo();
    virtual bool canUndo() const;
    virtual bool canRedo() const;
    virtual void removeAllActions();

    // A new current state one level up; the operation may change it before it is committed.
    void saveState(const std::function<void(ProjectStateModel&)>& operation);

private:
    enum class Applied { change, undo };
    void commitChange(const ProjectStateModel::ComparedDifference& pair);
    void applyUndo(const ProjectStateModel::ComparedDifference& pair);
    void commitUndo(const ProjectStateModel::ComparedDifference& pair);
    void apply(const ProjectStateModel::ComparedDifference& pair, Applied kind);
    void postHistoryDidChange();
};
