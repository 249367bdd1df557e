// The refine screen as the editors open it: its start state, Done and close, compare, the
// tools and sliders.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UISlider.h"
#include "Platform/UIKit/UIWindow.h"
#include "Src/BackgroundErase/EditImageBackgroundVC.h"
#include "Src/BackgroundErase/EraseCanvasView.h"
#include "tests/BackgroundErase/EraseCanvasFixture.h"
#include "tests/Support/TouchSynthesis.h"

using canvas_test::makePicture;
using canvas_test::markedCount;
using canvas_test::Pixel;
using canvas_test::pixelAt;
using erase_test::samePixels;

namespace {

// Keeps one entry per answer, so a test can tell no answer (empty) from exactly one, and look at
// both pictures after the screen is gone.
class RecordingEditor : public EditImageBackgroundDelegate {
public:
    struct Answer {
        UIImageRef cutout;
        UIImageRef mask;
    };
    std::vector<Answer> answers;
    void didFinishEditing(const UIImageRef& cutout, const UIImageRef& mask) override {
        answers.push_back({cutout, mask});
    }
};

// Fails to read one of the two pictures back.
class HalfExportingView : public MTKEraseView {
public:
    using MTKEraseView::MTKEraseView;
    // The cut-out is the real one and only the mask is null, so a check of the cut-out alone would
    // let this pair through.
    std::pair<UIImageRef, UIImageRef> exportImageAndMask() override {
        return {MTKEraseView::exportImageAndMask().first, nullptr};
    }
};

// Presents the refine screen in a real window and drives it through its outlets. The clock is
// manual, so presentation, dismissal and gestures move on when settle() runs; a check made before
// that sees the old state.
class RefineScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().useManualClock(true);
        Log::setObserver([this](const std::string& line) { console.push_back(line); });
        UIImpactFeedbackGenerator::clearRecordedImpacts();
        presenter = std::make_shared<UIViewController>();
        window = UIWindow::make(UIApplication::shared()->connectWindowScene());
        window->setRootViewController(presenter);
        window->makeKeyAndVisible();
        settle();
    }
    // The screen goes before the window and presenter that carried it, and the run loop is drained
    // once more for work they left behind. The log observer captures this fixture, so it must be
    // taken off before the fixture dies; doing it last still catches lines logged on the way down.
    void TearDown() override {
        settle();
        screen.reset();
        window.reset();
        presenter.reset();
        UIApplication::resetShared();
        RunLoop::main().runUntilIdle();
        Log::setObserver(nullptr);
    }

    // Can be called again in a test once the former screen is dismissed. The editor is handed over
    // here, so a test that replaces it must do so before opening. Layout is forced between two
    // settles because the container is expected to be initialized on return.
    void open(const UIImageRef& mask, const UIImageRef& preview) {
        screen = EditImageBackgroundVC::present(*presenter, picture, mask, preview, editor);
        settle();
        window->layoutIfNeeded();
        settle();
        ASSERT_EQ(presenter->presentedViewController(), screen);
        ASSERT_TRUE(container()->isInitialized);
    }
    // Work run in one round may queue more work or start a timer, hence three rounds of draining
    // and advancing. The drain after the loop runs what the last advance made due.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            RunLoop::main().runUntilIdle();
            RunLoop::main().advance(1.0);
        }
        RunLoop::main().runUntilIdle();
    }
    std::shared_ptr<EraseCanvasView> container() { return screen->containerView.lock(); }
    MTKEraseView& canvas() { return *container()->drawingView; }
    // Settles before returning, so the effects of the press, a dismissal included, can be checked
    // on the next line. The button is held weakly by the screen and must still exist.
    void press(const std::weak_ptr<UIButton>& button, unsigned events = UIControlEventTouchUpInside) {
        button.lock()->sendActions(events);
        settle();
    }
    // An erase stroke along the middle row of the picture, brush under the finger.
    void eraseAcrossTheMiddle() {
        // With an offset the brush paints above the finger, and the stroke would not be centred on
        // row 40, where the tests look.
        container()->setOffsetDistance(0);
        TouchSynthesis touches(window, [](const UIEvent& event) { UIApplication::shared()->sendEvent(event); });
        // Points are given in the canvas's own coordinates and converted to the window's, so the
        // stroke lands on the same picture pixels whatever the zoom or position of the canvas.
        auto at = [this](CGFloat x) { return canvas().convertTo(CGPoint{x, 40}, window.get()); };
        touches.down({at(10)});
        // A pan that begins and lifts without a further move stamps nothing, so the finger travels
        // in ten steps from 20 to 110, well past the columns that are checked.
        for (CGFloat x = 20; x <= 110; x += 10) touches.move({at(x)});
        touches.up();
        settle();
    }
    // Not the opposite of showsCanvas(): if both views were visible, or both hidden, each of the
    // two would be false.
    bool showsPreview() { return !container()->previewView->isHidden() && canvas().isHidden(); }
    bool showsCanvas() { return container()->previewView->isHidden() && !canvas().isHidden(); }

    // 120 x 80: the person is the left half, the mask erases the right half.
    UIImageRef picture = makePicture(120, 80, [](int x, int y) { return Pixel{x * 2, y * 3, 90, 255}; });
    UIImageRef mask = makePicture(120, 80, [](int x, int) {
        return x < 60 ? Pixel{0, 0, 0, 255} : Pixel{255, 255, 255, 255};
    });
    UIImageRef preview = makePicture(120, 80, [](int, int) { return Pixel{10, 200, 10, 255}; });
    std::shared_ptr<RecordingEditor> editor = std::make_shared<RecordingEditor>();
    std::shared_ptr<UIViewController> presenter;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<EditImageBackgroundVC> screen;
    std::vector<std::string> console;
};

}  // namespace

TEST_F(RefineScreenTest, OpensOverFullScreenWithTheEraserAndHalfSizeBrush) {
    open(mask, preview);
    EXPECT_EQ(screen->modalPresentationStyle(), UIModalPresentationStyle::overFullScreen);
    EXPECT_EQ(screen->sizePercent.lock()->text(), "50");
    EXPECT_EQ(screen->offsetPercent.lock()->text(), "50");
    EXPECT_EQ(canvas().drawingMode(), OperationType::draw);
    EXPECT_TRUE(container()->clipsToBounds());
    // The backdrop lies behind the scroll view, the preview waits hidden over the canvas.
    const auto& layers = container()->subviews();
    // Stops the test here if layers are missing, since the next lines index the first two.
    ASSERT_GE(layers.size(), 3u);
    EXPECT_NE(std::dynamic_pointer_cast<UIImageView>(layers[0]), nullptr);
    EXPECT_EQ(layers[1], container()->scrollView);
    EXPECT_TRUE(showsCanvas());
    EXPECT_EQ(container()->previewView->image(), preview);
}

TEST_F(RefineScreenTest, DoneWithoutStrokesAnswersTheMaskHandedInAndItsCutOut) {
    open(mask, preview);
    press(screen->doneBtnOutlet);
    ASSERT_EQ(editor->answers.size(), 1u);
    const auto& answer = editor->answers[0];
    // The mask has gone through the canvas and been read back, so equal pixels show that the round
    // trip loses nothing.
    EXPECT_TRUE(samePixels(answer.mask, mask));
    EXPECT_EQ(pixelAt(answer.cutout, 30, 40).a, 255);
    // The picture's red is twice the column, so 30 * 2 = 60 shows that kept pixels come through
    // unchanged. Column 90 lies in the half the mask erases and is transparent.
    EXPECT_EQ(pixelAt(answer.cutout, 30, 40).r, 60);
    EXPECT_EQ(pixelAt(answer.cutout, 90, 40).a, 0);
    EXPECT_EQ(answer.cutout->cgImage()->width(), 120);
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
}

TEST_F(RefineScreenTest, DoneAnswersTheStrokesWhileCloseLeavesTheCallersPictures) {
    open(mask, preview);
    eraseAcrossTheMiddle();
    press(screen->crossBtnOutlet);
    EXPECT_TRUE(editor->answers.empty());
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
    // Column 30 is black in the mask handed in, and the stroke crossed it. Still black means the
    // stroke never reached the caller's bitmap.
    EXPECT_EQ(pixelAt(mask, 30, 40).r, 0);

    open(mask, preview);
    eraseAcrossTheMiddle();
    press(screen->doneBtnOutlet);
    ASSERT_EQ(editor->answers.size(), 1u);
    // Column 30 is in the half the mask keeps, so white here can come only from the stroke; column
    // 90 would be white without one. Row 5 lies outside the stroke's band and stays opaque.
    EXPECT_EQ(pixelAt(editor->answers[0].mask, 30, 40).r, 255);
    EXPECT_EQ(pixelAt(editor->answers[0].cutout, 30, 40).a, 0);
    EXPECT_EQ(pixelAt(editor->answers[0].cutout, 30, 5).a, 255);
    EXPECT_EQ(pixelAt(mask, 30, 40).r, 0);  // the handed-in mask is untouched
    EXPECT_EQ(screen->mask, mask);
}

TEST_F(RefineScreenTest, WithoutAMaskNothingIsErasedUntilAStroke) {
    open(nullptr, nullptr);
    eraseAcrossTheMiddle();
    press(screen->doneBtnOutlet);
    ASSERT_EQ(editor->answers.size(), 1u);
    const UIImageRef answered = editor->answers[0].mask;
    EXPECT_EQ(pixelAt(answered, 30, 40).r, 255);
    EXPECT_EQ(pixelAt(answered, 30, 5).r, 0);
    // This corner is in the half that the fixture's mask would erase. Black shows that a missing
    // mask counts as nothing erased.
    EXPECT_EQ(pixelAt(answered, 115, 75).r, 0);
}

TEST_F(RefineScreenTest, CompareShowsThePreviewUntilTheTouchEndsAnyWay) {
    open(mask, preview);
    for (unsigned ending : {UIControlEventTouchUpInside, UIControlEventTouchDragOutside, UIControlEventTouchUpOutside,
                            UIControlEventTouchCancel}) {
        SCOPED_TRACE(ending);
        // Cleared in each round, so that the size of 1 below counts the touch down of this round
        // alone.
        UIImpactFeedbackGenerator::clearRecordedImpacts();
        press(screen->presentViewBtnOutlet, UIControlEventTouchDown);
        EXPECT_TRUE(showsPreview());
        ASSERT_EQ(UIImpactFeedbackGenerator::recordedImpacts().size(), 1u);
        EXPECT_EQ(UIImpactFeedbackGenerator::recordedImpacts()[0].style, UIImpactFeedbackStyle::heavy);
        press(screen->presentViewBtnOutlet, ending);
        EXPECT_TRUE(showsCanvas());
    }
}

TEST_F(RefineScreenTest, ToolButtonsSwitchPicturesAndViewButNeverTheMask) {
    open(mask, preview);
    press(screen->restoreBtnOutlet);
    EXPECT_EQ(canvas().drawingMode(), OperationType::remove);
    EXPECT_TRUE(
        samePixels(screen->restoreBtnOutlet.lock()->image(UIControlStateNormal), UIImage::named("restoreActive.png")));
    EXPECT_TRUE(samePixels(screen->eraserBtnOutlet.lock()->image(UIControlStateNormal), UIImage::named("Eraser.png")));
    // The buttons select a tool, they don't toggle it: a second press must not fall back to the
    // eraser.
    press(screen->restoreBtnOutlet);  // again: nothing changes
    EXPECT_EQ(canvas().drawingMode(), OperationType::remove);
    press(screen->eraserBtnOutlet);
    EXPECT_EQ(canvas().drawingMode(), OperationType::draw);
    EXPECT_TRUE(
        samePixels(screen->restoreBtnOutlet.lock()->image(UIControlStateNormal), UIImage::named("restore.png")));
    EXPECT_TRUE(
        samePixels(screen->eraserBtnOutlet.lock()->image(UIControlStateNormal), UIImage::named("Eraser_active.png")));
    // Undo, redo and the present-view button do nothing.
    press(screen->undoBtnOutlet);
    press(screen->redoBtnOutlet);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    press(screen->doneBtnOutlet);
    ASSERT_EQ(editor->answers.size(), 1u);
    // Both tools were visited and no stroke was made, so the answer must equal the mask handed in,
    // pixel for pixel.
    EXPECT_TRUE(samePixels(editor->answers[0].mask, mask));
}

TEST_F(RefineScreenTest, SlidersShowWholePercentsAndSetTheBrush) {
    open(mask, preview);
    auto size = screen->sizeSlider.lock();
    size->setValue(0.256f);
    // Setting the value from code sends no event, so the action has to be sent by hand for the
    // screen to notice.
    size->sendActions(UIControlEventValueChanged);
    // The label cuts instead of rounding: 0.256 is 25.6 percent and reads "25", not "26". The
    // brush still gets the full 0.256.
    EXPECT_EQ(screen->sizePercent.lock()->text(), "25");
    EXPECT_NEAR(container()->normalizedBrushSize, 0.256f, 1e-6);
    auto offset = screen->offsetSlider.lock();
    offset->setValue(0);
    offset->sendActions(UIControlEventValueChanged);
    EXPECT_EQ(screen->offsetPercent.lock()->text(), "0");
    EXPECT_EQ(*canvas().offsetDistanceInPixel, 0);
}

TEST_F(RefineScreenTest, DoneAnswersOnlyAnEditorThatStillExistsAndOnlyWithBothPictures) {
    open(mask, preview);
    editor.reset();
    press(screen->doneBtnOutlet);
    // With nobody left to answer, Done still has to close the screen.
    EXPECT_EQ(presenter->presentedViewController(), nullptr);

    editor = std::make_shared<RecordingEditor>();
    open(mask, preview);
    // A read-back that yields no mask must not replace the caller's mask with nothing.
    auto view = container()->drawingView;
    // Stands in for the canvas with the same frame and device. It gets its picture and a layout
    // pass before it is swapped in, so that the null mask is the one thing Done finds wanting.
    auto half = std::make_shared<HalfExportingView>(view->frame(), view->device());
    half->image = picture;
    view->superview()->addSubview(half);
    half->layoutIfNeeded();
    container()->drawingView = half;
    press(screen->doneBtnOutlet);
    EXPECT_TRUE(editor->answers.empty());
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
}
