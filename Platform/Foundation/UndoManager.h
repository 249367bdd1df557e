#pragma once
// Undo and redo stacks of grouped actions. With groupsByEvent (the default) the actions
// registered during one turn of the main run loop form one step.
// Actions registered while undoing go to the redo stack; while redoing, to the undo stack;
// otherwise to the undo stack, emptying the redo stack.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class UndoManager {
public:
    using Handler = std::function<void()>;

    UndoManager();
    ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    // 0 means no limit; a new step beyond the limit drops the oldest.
    std::size_t levelsOfUndo() const { return levelsOfUndo_; }
    void setLevelsOfUndo(std::size_t levels);
    bool groupsByEvent() const { return groupsByEvent_; }
    void setGroupsByEvent(bool groups) { groupsByEvent_ = groups; }

    // The handler runs with the target while it lives; the target is held weakly.
    template <typename Target>
    void registerUndo(const std::shared_ptr<Target>& target, std::function<void(Target&)> handler) {
        std::weak_ptr<Target> weak = target;
        registerUndo(static_cast<const void*>(target.get()), [weak, handler = std::move(handler)] {
            if (auto strong = weak.lock()) handler(*strong);
        });
    }
    // The target only identifies the action for removeAllActions(target).
    void registerUndo(const void* target, Handler handler);

    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return groupingLevel_; }

    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    bool isUndoing() const { return state_ == State::undoing; }
    bool isRedoing() const { return state_ == State::redoing; }

    void removeAllActions();
    void removeAllActions(const void* target);

private:
    struct Action {
        const void* target;
        Handler handler;
    };
    using Group = std::vector<Action>;
    enum class State { idle, undoing, redoing };

    void closeGroup();
    void pushGroup(std::vector<Group>& stack, Group group);
    void perform(std::vector<Group>& from, State state);

    std::size_t levelsOfUndo_ = 0;
    bool groupsByEvent_ = true;
    int groupingLevel_ = 0;
    State state_ = State::idle;
    Group openGroup_;
    std::vector<Group> undoStack_;
    std::vector<Group> redoStack_;
    // Cleared on destruction so that a pending end-of-turn close does nothing.
    std::shared_ptr<bool> alive_;
};
