// The undo history as the screen drives it: base state, records, undo and redo in the
// 15-level window, and the order of the delegate messages.
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Log.h"
#include "Src/ObjectRemoval/UndoRedoWrapper.h"
#include "tests/ObjectRemoval/CanvasFixture.h"

using canvas_test::pixelAt;
using canvas_test::solidPicture;

namespace {

// Keeps both kinds of message in one list, so a test can check their order as well as their
// number.
class RecordingHistoryScreen : public UndoRedoWrapperDelegate {
public:
    std::vector<std::string> events;
    void undoAvailabilityDidChange() override { events.push_back("availability"); }
    void didRestoreState() override { events.push_back("restored"); }
};

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().useManualClock(true);
        // The observer captures this fixture, so TearDown must remove it before the fixture is
        // destroyed.
        Log::setObserver([this](const std::string& line) { console.push_back(line); });
        wrapper->delegate = screen;
        wrapper->setBaseState(basePicture);
        // Drains whatever setting the base state queued, so that a test starts with a settled
        // history.
        RunLoop::main().runUntilIdle();
    }
    void TearDown() override { Log::setObserver({}); }

    // One finished edit, as the screen records it after a stroke: its own event.
    UIImageRef record(int shade) {
        UIImageRef picture = solidPicture(4, 3, {shade, shade, shade, 255});
        // The working pair must be updated before saveState, which records the pair as it stands.
        wrapper->updateCanvasModel(picture, solidPicture(4, 3, {255, 255, 255, 255}), true);
        wrapper->saveState();
        RunLoop::main().runUntilIdle();
        return picture;
    }
    // Walks the history back to its oldest reachable state and leaves it there; callers go on to
    // check the picture at that end.
    int undoSteps() {
        int steps = 0;
        while (wrapper->canUndo()) {
            wrapper->undo();
            RunLoop::main().runUntilIdle();
            ++steps;
        }
        return steps;
    }

    UIImageRef basePicture = solidPicture(4, 3, {10, 20, 30, 255});
    std::shared_ptr<UndoRedoWrapper> wrapper = std::make_shared<UndoRedoWrapper>();
    std::shared_ptr<RecordingHistoryScreen> screen = std::make_shared<RecordingHistoryScreen>();
    std::vector<std::string> console;
};

}  // namespace

TEST_F(HistoryTest, BaseStateHoldsThePictureAndAClearMask) {
    // The base is a starting point and not a step, so there is nothing to undo yet.
    EXPECT_FALSE(wrapper->canUndo());
    EXPECT_FALSE(wrapper->canRedo());
    EXPECT_EQ(wrapper->currentImage(), basePicture);
    UIImageRef mask = wrapper->currentMask();
    EXPECT_EQ(mask->size(), basePicture->size());
    EXPECT_EQ(pixelAt(mask, 2, 1).a, 0);
    EXPECT_TRUE(screen->events.empty());
}

TEST_F(HistoryTest, RecordUndoRedoRoundTripWithMessagesInOrder) {
    UIImageRef edited = record(100);
    // The base is at index 0, so the first record logs 1.
    EXPECT_EQ(console, (std::vector<std::string>{"Current State Undo Index: 1"}));
    EXPECT_EQ(screen->events, (std::vector<std::string>{"availability"}));  // a record restores nothing

    screen->events.clear();
    wrapper->undo();
    // The restore is synchronous; the availability message follows after the event.
    EXPECT_EQ(screen->events, (std::vector<std::string>{"restored"}));
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(screen->events, (std::vector<std::string>{"restored", "availability"}));
    EXPECT_EQ(wrapper->currentImage(), basePicture);
    EXPECT_EQ(pixelAt(wrapper->currentMask(), 0, 0).a, 0);
    EXPECT_FALSE(wrapper->canUndo());
    EXPECT_TRUE(wrapper->canRedo());

    console.clear();
    wrapper->redo();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(console, (std::vector<std::string>{"Current State Undo Index: 1"}));
    EXPECT_EQ(wrapper->currentImage(), edited);
    EXPECT_TRUE(wrapper->canUndo());
    EXPECT_FALSE(wrapper->canRedo());
    // The list was cleared after the record, so the two entries come from one undo and one redo.
    EXPECT_EQ(std::count(screen->events.begin(), screen->events.end(), "restored"), 2);  // once per step
}

TEST_F(HistoryTest, SixteenRecordsLeaveFifteenUndosAndReleaseTheBase) {
    std::vector<UIImageRef> pictures{basePicture};
    // Levels 0 to 16 exist after this loop, and the window has moved to 1 to 16. Undo can go from
    // 16 down to 1, which is 15 steps and ends on the first record.
    for (int i = 1; i <= 16; ++i) pictures.push_back(record(i * 10));
    EXPECT_EQ(wrapper->dataController->currentMinimumUndoLevel, 1);
    // The current state's picture must survive the release of the base.
    EXPECT_EQ(wrapper->dataController->mapAllImages.count(wrapper->undoRedoManager->projectState->originalImageID), 1u);
    EXPECT_EQ(undoSteps(), 15);
    EXPECT_EQ(wrapper->currentImage(), pictures[1]);
    // The base picture must be gone from the store and not merely out of undo's reach, or old
    // pictures would keep using memory.
    for (const auto& entry : wrapper->dataController->mapAllImages) EXPECT_NE(entry.second, basePicture);
    // Every state undo reached was still stored: the walk forward restores each one.
    for (int level = 2; level <= 16; ++level) {
        wrapper->redo();
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(wrapper->currentImage(), pictures[level]) << level;
    }
    EXPECT_FALSE(wrapper->canRedo());
}

TEST_F(HistoryTest, ARecordAfterUndosDropsTheRedoBranch) {
    std::vector<UIImageRef> pictures{basePicture};
    for (int i = 1; i <= 5; ++i) pictures.push_back(record(i * 10));
    // Three undos in a single event, from level 5 to level 2; they must count as three steps.
    for (int i = 0; i < 3; ++i) wrapper->undo();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(wrapper->currentImage(), pictures[2]);
    console.clear();
    // The new record goes on top of level 2, so it gets index 3 and takes the place of the old
    // levels 3 to 5 in the history.
    record(200);
    EXPECT_EQ(console, (std::vector<std::string>{"Current State Undo Index: 3"}));
    EXPECT_FALSE(wrapper->canRedo());
    EXPECT_EQ(wrapper->dataController->currentMaximumUndoLevel, 3);
    // Pictures 4 and 5 lie above the new maximum of 3 and must be released. Picture 3 is left
    // unchecked, since its level is still inside the window.
    for (const auto& entry : wrapper->dataController->mapAllImages) {
        EXPECT_NE(entry.second, pictures[4]);
        EXPECT_NE(entry.second, pictures[5]);
    }
    // From level 3 down to the base at level 0, which has not left the window.
    EXPECT_EQ(undoSteps(), 3);
    EXPECT_EQ(wrapper->currentImage(), basePicture);
}

TEST_F(HistoryTest, RecordsInOneEventStayStepsOfTheirOwn) {
    // Two edits handled in the same turn of the run loop (a result and a stroke end) must
    // still be two undo steps, or undo would skip a level the store keeps.
    std::vector<UIImageRef> pictures{basePicture};
    // The run loop does not turn inside this loop, so all 20 saves fall into one event.
    for (int i = 1; i <= 20; ++i) {
        UIImageRef picture = solidPicture(4, 3, {i, i, i, 255});
        wrapper->updateCanvasModel(picture, solidPicture(4, 3, {0, 0, 0, 255}), true);
        wrapper->saveState();
        pictures.push_back(picture);
    }
    RunLoop::main().runUntilIdle();
    // With 20 records the window is 5 to 20. The undos show levels 19 down to 5, and then canUndo
    // must be false.
    for (int level = 19; level >= 5; --level) {
        ASSERT_TRUE(wrapper->canUndo());
        wrapper->undo();
        EXPECT_EQ(wrapper->currentImage(), pictures[level]) << level;
    }
    EXPECT_FALSE(wrapper->canUndo());
}

TEST_F(HistoryTest, UnchangedPictureKeepsItsIdAndEmptyHistoryIgnoresCalls) {
    const std::string pictureID = wrapper->undoRedoManager->projectState->originalImageID;
    // The false flag says the picture is unchanged, so its id is kept while the new mask gets an
    // entry of its own. That makes three stored pictures: the base picture, the clear mask and the
    // new mask.
    wrapper->updateCanvasModel(basePicture, solidPicture(4, 3, {255, 255, 255, 255}), false);
    wrapper->saveState();
    EXPECT_EQ(wrapper->undoRedoManager->projectState->originalImageID, pictureID);
    EXPECT_EQ(wrapper->dataController->mapAllImages.size(), 3u);

    // No base state was ever set, so there is no project state to save or step from, and each call
    // must leave it that way.
    auto empty = std::make_shared<UndoRedoWrapper>();
    empty->saveState();
    empty->undo();
    empty->redo();
    EXPECT_FALSE(empty->canUndo());
    EXPECT_FALSE(empty->undoRedoManager->projectState.has_value());
}
