// The object-removal screen driven through touches: quick and brush removals, the size gate,
// one removal at a time, a model that answers nothing, compare and undo.

#include "EditingScreenFixture.h"
#include "EditorPictureMatch.h"

#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Src/Shell/ProgressShowViewController.h"

#include <filesystem>

namespace {

// The square that pictureWithObject paints, x 114 to 125 and y 84 to 95. meanBrightness leaves out
// the far edges, so exactly those 144 pixels are averaged and no background gets into the figure.
const CGRect kObject{{114, 84}, {12, 12}};

class EditingRemovalTest : public EditingScreenFixture {
protected:
    // The first of the pair is the picture, the second the mask. Each call exports again, so a
    // test that compares before and after has to keep the earlier result.
    std::pair<UIImageRef, UIImageRef> canvas() { return screen->containerView.lock()->drawingView->exportImageAndMask(); }
    // The object is painted 10 in each colour, so its mean is 10. The texture's mean per pixel is
    // about its tone less 30, roughly 140 to 180. Below 40 therefore means the object is still
    // there, and above 120 that it was filled from its surroundings.
    double objectBrightness() { return meanBrightness(*canvas().first, kObject); }
    void press(const std::weak_ptr<UIButton>& button) { tap(button.lock()); }
    // A mask of the picture's size, white inside the rectangle.
    static UIImageRef maskWith(const CGRect& marked) {
        // Scale 1 makes one point one pixel, so the mask comes out at 240 x 180 like the default
        // picture. The image must be taken before the context is ended.
        UIGraphicsBeginImageContextWithOptions({240, 180}, true, 1);
        auto context = UIGraphicsGetCurrentContext();
        context->setFillColor(CGColor{0, 0, 0, 1});
        context->fill(CGRect{{0, 0}, {240, 180}});
        context->setFillColor(CGColor{1, 1, 1, 1});
        context->fill(marked);
        auto mask = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        return mask;
    }
};

TEST_F(EditingRemovalTest, QuickStrokeOverAnObjectRemovesIt) {
    open(pictureWithObject());
    ASSERT_LT(objectBrightness(), 40);
    EXPECT_TRUE(screen->applyButton.lock()->isHidden());
    EXPECT_TRUE(showsPicture(screen->undoButton, "Undo_deactive"));

    // The path runs through the middle of the square and six pixels past it on both sides, 108 to
    // 132 against 114 to 126. Lifting the finger starts the removal without apply, and stroke
    // settles, so the result can be read at once.
    stroke({{108, 90}, {132, 90}});

    EXPECT_GT(objectBrightness(), 120);
    EXPECT_TRUE(screen->isMaskEmpty());
    EXPECT_FALSE(screen->isRemovalRunning());
    EXPECT_TRUE(screen->undoRedoWrapper->canUndo());
    EXPECT_TRUE(showsPicture(screen->undoButton, "Undo"));
    // The screen keeps the controller after the run: a non-null pointer shows that progress was
    // set up, and the missing presenter that it was closed again.
    ASSERT_TRUE(screen->progressShowController);
    EXPECT_FALSE(screen->progressShowController->presentingViewController());
}

TEST_F(EditingRemovalTest, BrushMarksThenApplyRemovesAndUndoBringsTheObjectBack) {
    open(pictureWithObject());
    press(screen->brushButton);
    EXPECT_TRUE(showsPicture(screen->brushButton, "Brush_active"));
    EXPECT_TRUE(showsPicture(screen->applyButton, "apply"));
    // In brush mode the button is visible at once but takes no touches until something is marked.
    EXPECT_FALSE(screen->applyButton.lock()->isUserInteractionEnabled());

    stroke({{108, 90}, {132, 90}});
    // The stroke is recorded and waits for apply.
    EXPECT_LT(objectBrightness(), 40);
    EXPECT_FALSE(screen->isMaskEmpty());
    EXPECT_TRUE(showsPicture(screen->applyButton, "apply_active"));
    EXPECT_TRUE(showsPicture(screen->eraseButton, "Eraser"));
    EXPECT_TRUE(screen->undoRedoWrapper->canUndo());

    press(screen->applyButton);
    EXPECT_GT(objectBrightness(), 120);

    // The removal is one history step, so a single undo brings back both the picture with the
    // object and the marks that were applied to it.
    press(screen->undoButton);
    settle();
    EXPECT_LT(objectBrightness(), 40);
    EXPECT_FALSE(screen->isMaskEmpty());
    press(screen->redoButton);
    settle();
    EXPECT_GT(objectBrightness(), 120);
}

TEST_F(EditingRemovalTest, MaskRefusedBySizeGateKeepsMarksAndTellsTheUser) {
    open(pictureWithObject());
    press(screen->brushButton);
    auto drawing = screen->containerView.lock()->drawingView;
    // 60 % of the picture exactly is refused.
    drawing->restoreImageAndMask(pictureWithObject(), maskWith({{0, 0}, {144, 180}}));
    settle();
    // Taken after the marks are put back, so that the later comparison covers only what the
    // refused removal does to the history.
    const bool couldUndo = screen->undoRedoWrapper->canUndo();

    screen->performInpaint();
    settle();

    auto alert = presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_FALSE(screen->isMaskEmpty());
    EXPECT_LT(objectBrightness(), 40);
    EXPECT_EQ(screen->undoRedoWrapper->canUndo(), couldUndo);
    // The refusal comes before any progress controller is made.
    EXPECT_FALSE(screen->progressShowController);
    ASSERT_TRUE(alert->tapAction("OK"));
    settle();
}

TEST_F(EditingRemovalTest, AnEmptyMaskRunsNoEngineAndRecordsNothingInEitherMode) {
    for (const InpaintModeType mode : {InpaintModeType::basic, InpaintModeType::advanced}) {
        open(pictureWithObject());
        screen->inpaintModeType = mode;
        // A quick stroke wholly in the margin above the picture marks nothing...
        stroke({{20, -60}, {220, -60}});
        // ...and so does apply with a brush that has not painted yet.
        press(screen->brushButton);
        // Called directly because the apply button ignores touches while the mask is empty.
        screen->performInpaint();
        settle();
        const int mark = static_cast<int>(mode);
        EXPECT_FALSE(screen->progressShowController) << mark;
        EXPECT_FALSE(presentedAlert()) << mark << ": quietly";
        EXPECT_FALSE(screen->isRemovalRunning()) << mark;
        EXPECT_FALSE(screen->undoRedoWrapper->canUndo()) << mark;
        EXPECT_LT(objectBrightness(), 40) << mark;
        // Each mode needs a fresh screen and history. The framework's own SetUp and TearDown
        // enclose the test, so this reversed pair keeps the calls balanced; after the last round
        // the final TearDown meets a fixture with no screen opened.
        TearDown();
        SetUp();
    }
}

TEST_F(EditingRemovalTest, AQuickStrokeRefusedBySizeGateTakesItsMarksAway) {
    open(pictureWithObject());
    auto drawing = screen->containerView.lock()->drawingView;
    // Earlier quick marks over 55 % of the picture; the stroke below takes them past 60 %.
    drawing->restoreImageAndMask(pictureWithObject(), maskWith({{0, 0}, {132, 180}}));
    settle();
    // Kept from before the stroke, because the check below needs the canvas as it was.
    const UIImageRef before = canvas().first;

    // The earlier marks end at x 132, and 60 % needs another 5 %, or 2160 pixels. This path of 300
    // units lies to the right of them, so its paint adds to the marked area instead of going over
    // it again.
    stroke({{150, 20}, {150, 160}, {170, 160}, {170, 20}});

    auto alert = presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(screen->isMaskEmpty()) << "the refused marks are gone";
    EXPECT_TRUE(showsPicture(screen->eraseButton, "Eraser_deactive"));
    EXPECT_FALSE(screen->undoRedoWrapper->canUndo());
    EXPECT_EQ(meanBrightness(*canvas().first, {{0, 0}, {240, 180}}), meanBrightness(*before, {{0, 0}, {240, 180}}));
    ASSERT_TRUE(alert->tapAction("OK"));
    settle();

    // The next quick stroke starts from a clean mask and goes through.
    stroke({{108, 90}, {132, 90}});
    EXPECT_GT(objectBrightness(), 120);
    EXPECT_TRUE(screen->undoRedoWrapper->canUndo());
}

TEST_F(EditingRemovalTest, SecondRemovalWaitsForTheFirst) {
    open(pictureWithObject());
    press(screen->brushButton);
    stroke({{108, 90}, {132, 90}});
    // Called directly and not through press: press settles, which would finish the first removal
    // before the second could be asked for.
    screen->performInpaint();
    auto first = screen->progressShowController;
    ASSERT_TRUE(screen->isRemovalRunning());
    screen->performInpaint();
    // The same pointer shows that the second call set up no run of its own.
    EXPECT_EQ(screen->progressShowController, first);
    settle();
    EXPECT_FALSE(screen->isRemovalRunning());
    EXPECT_GT(objectBrightness(), 120);
}

TEST_F(EditingRemovalTest, ModelWithoutPictureClosesProgressAndKeepsCanvas) {
    open(pictureWithObject());
    press(screen->brushButton);
    stroke({{108, 90}, {132, 90}});
    // No network is loaded in this process: the model answers without a picture.
    screen->inpaintModeType = InpaintModeType::advanced;
    // The mode is switched only after marking, and the brush stroke waits for apply, so this call
    // is the first to reach the model.
    screen->performInpaint();
    settle();
    ASSERT_TRUE(screen->progressShowController);
    EXPECT_FALSE(screen->progressShowController->showProgressWithPercent);
    EXPECT_FALSE(screen->progressShowController->presentingViewController());
    EXPECT_FALSE(screen->isRemovalRunning());
    EXPECT_LT(objectBrightness(), 40);
    // A failed run leaves the marks in place, unlike a quick stroke refused for its size.
    EXPECT_FALSE(screen->isMaskEmpty());
    auto alert = presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Removal failed"));
    alert->tapAction("OK");
}

TEST_F(EditingRemovalTest, CompareShowsTheOriginalWhileHeld) {
    open(pictureWithObject());
    stroke({{108, 90}, {132, 90}});
    ASSERT_GT(objectBrightness(), 120);
    screen->beginCompare();
    EXPECT_LT(objectBrightness(), 40);
    // SetUp clears the recorded impacts, so the count covers everything since the screen opened:
    // the stroke adds none and the start of the compare adds one.
    EXPECT_EQ(UIImpactFeedbackGenerator::recordedImpacts().size(), 1u);
    // Letting go outside the button has to end the compare as well, or the original would stay on
    // the canvas.
    screen->endCompareOutside();
    EXPECT_GT(objectBrightness(), 120);
    // A release without a press changes nothing.
    screen->endCompare();
    EXPECT_GT(objectBrightness(), 120);
}

TEST_F(EditingRemovalTest, QuickAfterMarksRedrawsTheSavedStateBeforeSteppingBack) {
    open(pictureWithObject());
    press(screen->brushButton);
    stroke({{108, 90}, {132, 90}});
    // Changing to quick empties the mask on the canvas while the last saved state still holds the
    // marks. That difference is why the first undo redraws and only the second steps back.
    press(screen->quickButton);
    EXPECT_TRUE(screen->isMaskEmpty());
    // First undo: the last saved picture and marks come back, and marks switch to the brush.
    press(screen->undoButton);
    EXPECT_FALSE(screen->isMaskEmpty());
    EXPECT_EQ(screen->currentlySelectedOperation, OperationType::draw);
    // Second undo steps back to the unmarked base.
    press(screen->undoButton);
    EXPECT_TRUE(screen->isMaskEmpty());
}

// The whole road of the advanced mode: the offer, the download of the catalogue's archive
// with progress, the load, and a removal with the network.
TEST_F(EditingRemovalTest, AdvancedModeDownloadsLoadsAndRemovesWithTheModel) {
    open(pictureWithObject());
    auto manager = screen->inpaintingModelManager;
    // Without the archive on disk the mode has to offer the download. Removing a file that is not
    // there is no error.
    std::filesystem::remove(manager->archiveURL().path());
    screen->modeSelectionPanel->selectAdvanceMode();
    settle();
    auto prompt = presentedAlert();
    ASSERT_TRUE(prompt);
    ASSERT_TRUE(prompt->tapAction("Ok"));
    settle();
    // The settle above may already have carried a short download to its end, so either state is
    // accepted.
    EXPECT_TRUE(manager->isModelDownloading() || manager->isModelFileAvailable());
    // Each settle moves the manual clock on by 5, so 600 rounds bound the wait at 3000. The loop
    // ends early only when the download has stopped and an alert is up.
    for (int i = 0; i < 600 && (manager->isModelDownloading() || presentedAlert() == nullptr); ++i) settle();
    settle();
    auto success = presentedAlert();
    ASSERT_TRUE(success);
    EXPECT_EQ(success->alertTitle(), std::optional<std::string>("Model download Success"));
    EXPECT_TRUE(manager->isModelFileAvailable());
    // A finished download does not change the mode; it takes the second selection below to do
    // that.
    EXPECT_EQ(screen->inpaintModeType, InpaintModeType::basic);
    ASSERT_TRUE(success->tapAction("OK"));
    settle();

    screen->modeSelectionPanel->selectAdvanceMode();
    settle();
    EXPECT_EQ(screen->inpaintModeType, InpaintModeType::advanced);
    EXPECT_EQ(UserDefaults::standard()->stringForKey("DefaultInpaintingMode"), std::optional<std::string>("Advance"));

    stroke({{108, 90}, {132, 90}});
    EXPECT_FALSE(screen->isRemovalRunning());
    EXPECT_TRUE(screen->isMaskEmpty());
    // The bound is lower than the 120 used for the basic mode: it asks that the network's fill be
    // far brighter than the object's 10, not that it match the texture.
    EXPECT_GT(objectBrightness(), 80);
    EXPECT_TRUE(screen->undoRedoWrapper->canUndo());
}

}  // namespace
