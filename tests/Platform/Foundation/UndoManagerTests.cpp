#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/UndoManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A counter whose every change registers its inverse, as an editor's state does.
struct Counter : std::enable_shared_from_this<Counter> {
    UndoManager manager;
    int value = 0;

    void set(int newValue) {
        int old = value;
        value = newValue;
        manager.registerUndo<Counter>(shared_from_this(), [old](Counter& c) { c.set(old); });
    }
};

// Each change in a turn of its own, as separate user events are.
void change(const std::shared_ptr<Counter>& counter, int value) {
    counter->set(value);
    RunLoop::main().runUntilIdle();
}

}  // namespace

TEST(UndoManager, UndoAndRedoFollowTheTwoStackRule) {
    auto counter = std::make_shared<Counter>();
    EXPECT_FALSE(counter->manager.canUndo());
    change(counter, 1);
    change(counter, 2);
    counter->manager.undo();
    EXPECT_EQ(counter->value, 1);
    EXPECT_TRUE(counter->manager.canRedo());
    counter->manager.redo();  // registers onto the undo stack, keeping the redo stack
    EXPECT_EQ(counter->value, 2);
    counter->manager.undo();
    counter->manager.undo();
    EXPECT_EQ(counter->value, 0);
    EXPECT_FALSE(counter->manager.canUndo());
    counter->manager.redo();
    EXPECT_EQ(counter->value, 1);
    change(counter, 5);  // an ordinary change empties the redo stack
    EXPECT_FALSE(counter->manager.canRedo());
    counter->manager.undo();
    EXPECT_EQ(counter->value, 1);
}

TEST(UndoManager, ChangesOfOneEventFormOneStep) {
    auto counter = std::make_shared<Counter>();
    counter->set(1);
    counter->set(2);
    EXPECT_TRUE(counter->manager.canUndo());  // the open group counts
    RunLoop::main().runUntilIdle();
    counter->set(3);
    counter->manager.undo();  // closes the open group first
    EXPECT_EQ(counter->value, 2);
    counter->manager.undo();
    EXPECT_EQ(counter->value, 0);  // both changes of the first event at once
    EXPECT_FALSE(counter->manager.canUndo());
}

TEST(UndoManager, LevelsDropTheOldestAndRemoveAllClears) {
    auto counter = std::make_shared<Counter>();
    counter->manager.setLevelsOfUndo(3);
    for (int i = 1; i <= 5; ++i) change(counter, i);
    int undone = 0;
    while (counter->manager.canUndo()) {
        counter->manager.undo();
        ++undone;
    }
    EXPECT_EQ(undone, 3);
    EXPECT_EQ(counter->value, 2);
    counter->manager.removeAllActions();
    EXPECT_FALSE(counter->manager.canUndo());
    EXPECT_FALSE(counter->manager.canRedo());
}

TEST(UndoManager, AGoneTargetIsSkippedAndAGoneManagerIsSafe) {
    UndoManager manager;
    {
        auto target = std::make_shared<int>(0);
        manager.registerUndo<int>(target, [](int& v) { v = 1; });
    }
    manager.undo();  // the target is gone: nothing runs, nothing crashes
    EXPECT_FALSE(manager.canUndo());
    {
        UndoManager shortLived;
        shortLived.registerUndo(nullptr, [] {});
    }
    RunLoop::main().runUntilIdle();  // its pending end-of-event close must do nothing
}
