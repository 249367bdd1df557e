/*
 * Holds the current history state and turns each change into a step of the undo manager. saveState
 * derives a new state, lets the operation fill it and hands the pair to apply, which makes it
 * current and registers its reversal. Undoing runs applyUndo, which applies the older state and
 * registers the redo; redoing goes through saveState again. Until a base state is set, saving does
 * nothing.
 */
#include "Src/ObjectRemoval/UndoRedoManager.h"

#include <string>

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UUID.h"
#include "Src/ObjectRemoval/UndoRedoConstants.h"

UndoRedoManager::UndoRedoManager() { setUndoLevelLimit(); }

void UndoRedoManager::setBaseState(const ProjectStateModel& state) { projectState = state; }

void UndoRedoManager::setUndoLevelLimit() {
    activeUndoRedoManager->setLevelsOfUndo(UndoRedoConstants::undoLevelLimit);
}

void UndoRedoManager::undo() {
    if (activeUndoRedoManager->canUndo()) activeUndoRedoManager->undo();
}

void UndoRedoManager::redo() {
    if (activeUndoRedoManager->canRedo()) activeUndoRedoManager->redo();
}

bool UndoRedoManager::canUndo() const { return activeUndoRedoManager->canUndo(); }

bool UndoRedoManager::canRedo() const { return activeUndoRedoManager->canRedo(); }

// Only the registered steps go; projectState stays as the base for the next save.
void UndoRedoManager::removeAllActions() { activeUndoRedoManager->removeAllActions(); }

void UndoRedoManager::saveState(const std::function<void(ProjectStateModel&)>& operation) {
    if (!projectState) return;
    const ProjectStateModel previous = *projectState;
    ProjectStateModel next = previous;
    next.operationUUID = UUID().uuidString();
    next.undoLevelIndex += 1;
    Log::print("Current State Undo Index: " + std::to_string(next.undoLevelIndex));
    operation(next);
    commitChange(previous.compared(next));
}

void UndoRedoManager::commitChange(const ProjectStateModel::ComparedDifference& pair) { apply(pair, Applied::change); }

void UndoRedoManager::applyUndo(const ProjectStateModel::ComparedDifference& pair) {
    if (!projectState) return;
    // The reverse pair starts from the current state, so a redo can return to it.
    const ProjectStateModel current = *projectState;
    ProjectStateModel target = pair.previousState;
    commitUndo(current.compared(target));
}

void UndoRedoManager::commitUndo(const ProjectStateModel::ComparedDifference& pair) { apply(pair, Applied::undo); }

void UndoRedoManager::apply(const ProjectStateModel::ComparedDifference& pair, Applied kind) {
    if (!pair.isChanged()) return;
    projectState = pair.nextState;
    // The registered undo and redo steps raise this flag and saveState does not, so a fresh edit
    // brings no restore callback.
    if (needToNotify) {
        if (auto delegate = undoRedoDelegate.lock()) {
            if (kind == Applied::undo)
                delegate->didApplyUndoState(*projectState);
            else
                delegate->didApplyRedoState(*projectState);
        }
        needToNotify = false;
    }

    // Every change is one step of its own, whatever else happens in the same event: the
    // store keeps exactly the 15 levels below the current one, so a step that spanned two
    // levels would let undo reach a state whose pictures are gone.
    UndoManager& undoManager = *activeUndoRedoManager;
    // While undoing or redoing, the undo manager already has its own group open for what is
    // registered.
    const bool ownGroup = !undoManager.isUndoing() && !undoManager.isRedoing();
    if (ownGroup) undoManager.beginUndoGrouping();
    if (kind == Applied::change) {
        undoManager.registerUndo<UndoRedoManager>(shared_from_this(), [pair](UndoRedoManager& manager) {
            manager.needToNotify = true;
            manager.applyUndo(pair);
        });
    } else {
        // Registered while undoing, so it lands on the redo stack.
        undoManager.registerUndo<UndoRedoManager>(shared_from_this(), [pair](UndoRedoManager& manager) {
            manager.needToNotify = true;
            const ProjectStateModel undone = pair.previousState;
            // Replaces the whole prepared state, id and level included: undoing from level 3 to 2
            // registered the pair 3, 2, and redo puts that same level 3 back without a new commit.
            manager.saveState([undone](ProjectStateModel& next) { next = undone; });
        });
    }
    if (ownGroup) undoManager.endUndoGrouping();
    postHistoryDidChange();
}

void UndoRedoManager::postHistoryDidChange() {
    std::weak_ptr<UndoRedoManager> weak = weak_from_this();
    // Posted, so that for a change made on the main queue the delegate is called after the undo
    // step or group has finished.
    DispatchQueue::main()->async([weak] {
        auto manager = weak.lock();
        if (!manager) return;
        if (auto delegate = manager->undoRedoDelegate.lock()) delegate->historyDidChange();
    });
}
