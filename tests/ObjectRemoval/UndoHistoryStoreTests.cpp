// The picture store of the history: commits, the 16-level window and what it releases.
#include <gtest/gtest.h>

#include "Src/ObjectRemoval/CanvasModel.h"
#include "Src/ObjectRemoval/ProjectStateModel.h"
#include "Src/ObjectRemoval/UndoRedoDataController.h"
#include "tests/ObjectRemoval/CanvasFixture.h"

using canvas_test::solidPicture;

namespace {

class StoreTest : public ::testing::Test {
protected:
    // Commits a new state one level above `from` with fresh pictures (or none when unchanged).
    ProjectStateModel commitAt(std::int64_t level, const ProjectStateModel& from, bool changed = true) {
        // Starts as a copy of the earlier state, so an unchanged commit still has the picture ids
        // it is to share.
        ProjectStateModel state = from;
        // States compare by this id. The serial keeps two states on one level apart, as when a new
        // branch replaces an abandoned one.
        state.operationUUID = "op" + std::to_string(level) + "-" + std::to_string(++serial);
        state.undoLevelIndex = level;
        CanvasModel& model = *store->currentCanvasModel;
        if (changed) model.setImages(solidPicture(2, 2, {1, 2, 3, 255}), solidPicture(2, 2, {0, 0, 0, 255}));
        // The flags tell the commit whether to store pictures under new ids, so they must be set
        // before it runs.
        model.isOriginalImageChanged = changed;
        model.isMaskImageChanged = changed;
        state.commit(model);
        return state;
    }
    // Level 0 of the history. Both flags are set because the store holds no pictures yet that this
    // state could share.
    ProjectStateModel base() {
        CanvasModel& model = *store->currentCanvasModel;
        model.setImages(solidPicture(2, 2, {9, 9, 9, 255}), solidPicture(2, 2, {0, 0, 0, 0}));
        model.isOriginalImageChanged = model.isMaskImageChanged = true;
        ProjectStateModel state(store);
        state.commit(model);
        return state;
    }
    // True when both pictures are still stored; a state that lost either one does not count as
    // held.
    bool holds(const ProjectStateModel& s) const {
        return store->imageForID(s.originalImageID) && store->imageForID(s.maskImageID);
    }

    std::shared_ptr<UndoRedoDataController> store = std::make_shared<UndoRedoDataController>();
    int serial = 0;
};

}  // namespace

TEST_F(StoreTest, NewStatesHaveFreshUpperCaseIdsAndCompareByOperationOnly) {
    ProjectStateModel a(store), b(store);
    // The text form of a UUID has 32 hex digits and 4 hyphens.
    EXPECT_EQ(a.operationUUID.size(), 36u);
    EXPECT_EQ(a.operationUUID.find_first_of("abcdef"), std::string::npos);
    EXPECT_NE(a.operationUUID, b.operationUUID);
    EXPECT_NE(a.originalImageID, a.maskImageID);
    b = a;
    b.undoLevelIndex = 7;
    b.maskImageID = "other";
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.compared(b).isChanged());
    b.operationUUID = "x";
    EXPECT_TRUE(a.compared(b).isChanged());
}

TEST_F(StoreTest, UnchangedCommitSharesThePreviousPictures) {
    ProjectStateModel s0 = base();
    ProjectStateModel s1 = commitAt(1, s0, false);
    EXPECT_EQ(s1.originalImageID, s0.originalImageID);
    EXPECT_EQ(s1.maskImageID, s0.maskImageID);
    EXPECT_EQ(store->mapAllImages.size(), 2u);
    // The shared id is listed under both levels, so it remains in use when level 0 leaves the
    // window.
    EXPECT_EQ(store->mapIDToUndoLevel[s0.maskImageID], (std::vector<std::int64_t>{0, 1}));
}

TEST_F(StoreTest, SixteenCommitsMoveTheWindowPastTheBaseState) {
    ProjectStateModel s = base();
    const ProjectStateModel s0 = s;
    // Levels 0 to 16 make 17 states. The window keeps 16, so its lower end moves to 1 and the base
    // is released. Two pictures for each of the 16 levels left make 32.
    for (int level = 1; level <= 16; ++level) s = commitAt(level, s);
    EXPECT_EQ(store->currentMinimumUndoLevel, 1);
    EXPECT_EQ(store->currentMaximumUndoLevel, 16);
    EXPECT_FALSE(holds(s0));
    EXPECT_EQ(store->mapAllImages.size(), 32u);
    EXPECT_EQ(store->allImageIDSet.size(), store->mapAllImages.size());

    // Restoring a released state leaves the working pair as it was.
    CanvasModel& model = *store->currentCanvasModel;
    // Remembered so the restore below can be seen to change nothing: the ids of the base no longer
    // lead to a picture.
    UIImageRef before = model.originalImage;
    s0.restore(model);
    EXPECT_EQ(model.originalImage, before);
}

TEST_F(StoreTest, AbandonedRedoLevelsAreReleasedByTheNextCommit) {
    std::vector<ProjectStateModel> states{base()};
    for (int level = 1; level <= 9; ++level) states.push_back(commitAt(level, states.back()));
    // Undo to level 5, then a new state on it.
    ProjectStateModel s6 = commitAt(6, states[5]);
    // The upper end moves back from 9 to 6, which puts levels 7 to 9 outside the window.
    EXPECT_EQ(store->currentMaximumUndoLevel, 6);
    for (int level = 7; level <= 9; ++level) EXPECT_FALSE(holds(states[level])) << level;
    // Level 6 of the abandoned branch stays until the window passes 6.
    EXPECT_TRUE(holds(states[6]));
    EXPECT_TRUE(holds(s6));
    EXPECT_TRUE(holds(states[0]));
}

TEST_F(StoreTest, WindowTestsLevelsInclusivelyAndDroppedIdsAnswerFalse) {
    // One id used on two levels. The window 4 to 19 lies strictly between 3 and 20, so it misses
    // both, while a window that ends on either level counts it as used.
    store->addLevel(3, "id");
    store->addLevel(20, "id");
    EXPECT_TRUE(store->isUsedInWindow(3, 18, "id"));
    EXPECT_TRUE(store->isUsedInWindow(5, 20, "id"));
    EXPECT_FALSE(store->isUsedInWindow(4, 19, "id"));
    store->removeLevels("id");
    // Even a window wide enough for both old levels finds nothing once the id's levels are gone.
    EXPECT_FALSE(store->isUsedInWindow(0, 100, "id"));
    EXPECT_FALSE(store->isUsedInWindow(0, 100, "never"));
    store->removeImage("never");  // nothing to remove, nothing happens
    EXPECT_TRUE(store->allImageIDSet.empty());
}

TEST_F(StoreTest, MissingWorkingPicturesAreBrokenInvariants) {
    CanvasModel model;
    // A death test runs the call in a child process, so the abort does not end the test run.
    EXPECT_DEATH(model.currentOriginalImage(), "Original Image not found");
    EXPECT_DEATH(model.currentMaskImage(), "");
}
