/*
 * Collects registered actions in an open group, which moves to a stack as one step when the
 * grouping level returns to zero. undo() and redo() take the newest step from their stack and run
 * it under a matching state, so that whatever its handlers register becomes the opposite step.
 * Level, state and open group are shared without a lock, so with grouping by event all calls
 * belong on the thread of the main run loop.
 */
#include "Platform/Foundation/UndoManager.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Log.h"

#include <algorithm>
#include <utility>

UndoManager::UndoManager() : alive_(std::make_shared<bool>(true)) {}

UndoManager::~UndoManager() { *alive_ = false; }

void UndoManager::setLevelsOfUndo(std::size_t levels) {
    levelsOfUndo_ = levels;
    if (levels == 0) return;
    auto trim = [levels](std::vector<Group>& stack) {
        // Keeps the newest steps, which are at the end: with five steps and a limit of 2, the
        // first three go.
        if (stack.size() > levels) stack.erase(stack.begin(), stack.end() - static_cast<std::ptrdiff_t>(levels));
    };
    trim(undoStack_);
    trim(redoStack_);
}

void UndoManager::registerUndo(const void* target, Handler handler) {
    if (state_ == State::idle && groupingLevel_ == 0) {
        if (!groupsByEvent_) fatalError("UndoManager: an action was registered outside any undo group");
        // The event's group opens with its first action and closes when the turn ends.
        beginUndoGrouping();
        std::weak_ptr<bool> alive = alive_;
        RunLoop::main().performAtEndOfTurn([this, alive] {
            auto stillAlive = alive.lock();
            // An undo() in the same turn may have closed the group already; the level is then 0
            // and there is nothing to end.
            if (stillAlive && *stillAlive && groupingLevel_ == 1) endUndoGrouping();
        });
    }
    // Handlers run by redo() also register actions, but not in the idle state, so the steps still
    // waiting to be redone survive.
    if (state_ == State::idle) redoStack_.clear();
    openGroup_.push_back({target, std::move(handler)});
}

void UndoManager::beginUndoGrouping() { ++groupingLevel_; }

void UndoManager::endUndoGrouping() {
    if (groupingLevel_ == 0) fatalError("UndoManager: endUndoGrouping without a matching begin");
    // Nested groups merge into the outermost one, whose end alone makes a step.
    if (--groupingLevel_ == 0) closeGroup();
}

void UndoManager::closeGroup() {
    Group group;
    group.swap(openGroup_);
    if (group.empty()) return;
    pushGroup(state_ == State::undoing ? redoStack_ : undoStack_, std::move(group));
}

void UndoManager::pushGroup(std::vector<Group>& stack, Group group) {
    stack.push_back(std::move(group));
    if (levelsOfUndo_ > 0 && stack.size() > levelsOfUndo_) stack.erase(stack.begin());
}

void UndoManager::perform(std::vector<Group>& from, State state) {
    // An event group still open is a finished step once the user asks to undo.
    if (groupsByEvent_ && groupingLevel_ == 1 && state_ == State::idle) endUndoGrouping();
    // A handler that calls undo() or redo() also ends up here, because the level is held at 1
    // while handlers run.
    if (groupingLevel_ != 0) fatalError("UndoManager: undo or redo inside an open group");
    if (from.empty()) return;
    // The step leaves the stack before its handlers run, so they may change or clear the stacks
    // without disturbing the loop.
    Group group = std::move(from.back());
    from.pop_back();
    State previous = state_;
    state_ = state;
    // Lets handlers register without opening an event group. Their own begin and end pairs return
    // to 1, not 0, so everything they register forms one step.
    groupingLevel_ = 1;
    // Actions run newest first, so that each one reverts the state it recorded.
    for (auto action = group.rbegin(); action != group.rend(); ++action) {
        if (action->handler) action->handler();
    }
    groupingLevel_ = 0;
    // Has to come before the state is restored, since closeGroup() chooses the stack by it.
    closeGroup();
    state_ = previous;
}

void UndoManager::undo() { perform(undoStack_, State::undoing); }

void UndoManager::redo() { perform(redoStack_, State::redoing); }

bool UndoManager::canUndo() const {
    // An open group counts in the idle state, as undo() first closes an event's group.
    return !undoStack_.empty() || (state_ == State::idle && !openGroup_.empty());
}

bool UndoManager::canRedo() const { return !redoStack_.empty(); }

void UndoManager::removeAllActions() {
    undoStack_.clear();
    redoStack_.clear();
    openGroup_.clear();
    groupingLevel_ = 0;
}

void UndoManager::removeAllActions(const void* target) {
    auto dropTarget = [target](Group& group) {
        group.erase(std::remove_if(group.begin(), group.end(),
                                   [target](const Action& action) { return action.target == target; }),
                    group.end());
    };
    auto clean = [&](std::vector<Group>& stack) {
        for (auto& group : stack) dropTarget(group);
        // Steps left without actions are removed, or an undo() would use one up with no effect.
        stack.erase(std::remove_if(stack.begin(), stack.end(), [](const Group& g) { return g.empty(); }), stack.end());
    };
    clean(undoStack_);
    clean(redoStack_);
    dropTarget(openGroup_);
}
