// The clone-stamp reference marker: placement, types, tap and long press, source offsets,
// and the Texture box's grab test and resize limits.
#include "tests/ObjectRemoval/CanvasFixture.h"

#include "Platform/UIKit/UIImageView.h"
#include "Src/Rendering/CloneStampDrawer.h"

using namespace canvas_test;

namespace {
using CloneStampType = CloneStampModel::CloneStampType;

class CloneStampTest : public CanvasTest {
protected:
    // The base set-up has to run first, because the canvas that receives the drawing mode is built
    // by its layout.
    void SetUp() override {
        CanvasTest::SetUp();
        canvas().setDrawingMode(OperationType::cloneStamp);
    }
    // Dereferences without a check, so it may be used only once the clone-stamp mode has created
    // the marker.
    UIImageView& marker() { return *canvas().cloneStampReferenceView; }
    CloneStampModel& model() { return *canvas().cloneStampModel; }
    CGPoint markerCenter() { return marker().center(); }
};

// Positions pass through view conversions and floating-point offsets, so they are compared with a
// small tolerance instead of exactly.
void expectPoint(CGPoint actual, CGPoint expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6);
    EXPECT_NEAR(actual.y, expected.y, 1e-6);
}

}  // namespace

TEST_F(CloneStampTest, EnteringShowsABrushSizedMarkerInTheMiddleOfTheVisibleArea) {
    ASSERT_TRUE(canvas().cloneStampReferenceView);
    EXPECT_FALSE(marker().isHidden());
    // At the fit zoom the whole picture is visible, so the middle of the visible area is the
    // picture's centre.
    expectPoint(markerCenter(), {100, 50});
    EXPECT_NEAR(marker().frame().size.width, 16.75, 1e-4);
    expectPoint(model().referencePointInitialLocation, {100, 50});
    // The finger's anchor stays empty until a stroke begins; only the marker's own anchor is known
    // so far.
    EXPECT_FALSE(model().touchPointInitialLocation.has_value());

    // Another tool hides it; the brush size update leaves it hidden only for restore.
    canvas().setDrawingMode(OperationType::restore);
    EXPECT_TRUE(marker().isHidden());
    panel->setBrushSize(0.2f);
    EXPECT_TRUE(marker().isHidden());
    canvas().setDrawingMode(OperationType::cloneStamp);
    EXPECT_FALSE(marker().isHidden());
}

TEST_F(CloneStampTest, TextureTypeIsAFixedBoxThatZoomDoesNotResize) {
    panel->setCloneStampType(ModelType::texture);
    EXPECT_EQ(model().type, CloneStampType::Texture);
    // The box is measured in canvas units and may be larger than the picture: 300 wide around x =
    // 100 reaches from -50 to 250.
    EXPECT_EQ(marker().frame().size.width, 300);
    expectPoint(markerCenter(), {100, 50});
    // The box ignores the new size, but the panel still stores it. The marker is therefore 30 wide
    // after the next type change, 60 screen points at zoom 2.
    panel->setBrushSize(1);
    EXPECT_EQ(marker().frame().size.width, 300);
    panel->setCloneStampType(ModelType::slideBack);
    EXPECT_NEAR(marker().frame().size.width, 30, 1e-4);
}

TEST_F(CloneStampTest, TapMovesTheMarkerAndLongPressOnItOpensThePickerOnce) {
    TouchSynthesis fingers(root);
    fingers.tap(onScreen({40, 30}));
    RunLoop::main().runUntilIdle();
    expectPoint(markerCenter(), {40, 30});
    expectPoint(model().referencePointInitialLocation, {40, 30});
    EXPECT_GE(screen->count("dismissMirrorAndHints"), 1);

    // The marker is 16.75 wide around (40, 30), so this press lands on it. The later one at (150,
    // 80) misses it and must not open a second picker.
    fingers.longPress(onScreen({40, 30}), 1.0);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(screen->count("picker"), 1);
    // The picker receives the marker's rectangle in root coordinates, so the expected one is
    // converted the same way.
    const CGRect expected = canvas().convertTo(marker().frame(), root.get());
    EXPECT_NEAR(screen->pickerRect.origin.x, expected.origin.x, 1e-6);
    fingers.longPress(onScreen({150, 80}), 1.0);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(screen->count("picker"), 1);
}

TEST_F(CloneStampTest, ClassicKeepsTheOffsetAcrossStrokesAndSlideBackReturns) {
    canvas().brushSizeInPixel = 4;
    // Classic: the first stroke after placing fixes the finger-to-source offset.
    canvas().beginStroke({150, 20});
    canvas().continueStroke({150, 20});
    expectPoint(markerCenter(), {100, 50});
    canvas().endStroke({150, 20});
    canvas().beginStroke({160, 30});
    canvas().continueStroke({160, 30});
    expectPoint(markerCenter(), {110, 60});
    canvas().endStroke({160, 30});

    // The classic strokes left the marker at (110, 60), yet after this change the strokes start
    // from (100, 50) again.
    panel->setCloneStampType(ModelType::slideBack);
    canvas().brushSizeInPixel = 4;
    // The two starts lie far apart but give the same marker positions, so the offset is taken anew
    // for each stroke. Ten points of finger travel move the marker 9.6.
    for (CGPoint start : {CGPoint{150, 20}, CGPoint{170, 80}}) {
        canvas().beginStroke(start);
        canvas().continueStroke(start);
        canvas().continueStroke({start.x + 10, start.y});
        expectPoint(markerCenter(), {100 + 10 * 24.0 / 25, 50});
        canvas().endStroke(start);
        expectPoint(markerCenter(), {100, 50});
    }
}

TEST_F(CloneStampTest, MirroredSourceAndTheClonedPixelsReachTheExport) {
    canvas().brushSizeInPixel = 10;
    model().isHorizontallyFlip = true;
    // The left half is red (200), the right half dark (40): clone from the left to the right.
    canvas().cloneStampReferenceView->setCenter({50, 50});
    // Setting the centre moves only the view, so the move is finished explicitly to make the new
    // position the anchor used by the next stroke.
    canvas().finishReferenceMove();
    canvas().beginStroke({150, 50});
    canvas().continueStroke({150, 50});
    canvas().continueStroke({140, 50});
    // The finger went 10 points left of its start, so the horizontally flipped source goes 10
    // right of its anchor, from 50 to 60. Without the flip it would be at 40.
    expectPoint(model().sourcePoint(140, 50, 200, 100), {60, 50});
    EXPECT_EQ(pixelAt(exportedPicture(), 150, 50).r, 40);  // only the view so far
    // Ending the stroke is what carries the stamps into the picture; the same pixel exported just
    // before still has its old value.
    canvas().endStroke({140, 50});
    // The source value is 200 and the old one 40. The threshold of 150 shows the copy while
    // leaving room for blending.
    EXPECT_GT(pixelAt(exportedPicture(), 150, 50).r, 150);
}

TEST_F(CloneStampTest, DraggingTheMarkerMovesTheAnchorWithoutPainting) {
    TouchSynthesis fingers(root);
    fingers.drag(onScreen({100, 50}), onScreen({160, 70}), 8);
    RunLoop::main().runUntilIdle();
    expectPoint(markerCenter(), {160, 70});
    expectPoint(model().referencePointInitialLocation, {160, 70});
    EXPECT_FALSE(canvas().isReferencePointMoving);
    // The point (130, 60) is halfway along the drag, so paint laid by the gesture would have had
    // to cross it.
    EXPECT_EQ(pixelAt(exportedPicture(), 130, 60).r, 40);
}

TEST_F(CloneStampTest, TextureBoxPanNearTheBorderResizesInsideMovesFarAwayPaints) {
    panel->setCloneStampType(ModelType::texture);
    const CGRect box{25, -25, 150, 150};  // centre (100, 50): inner half 45, outer half 150
    // The distance of the first touch from the box centre decides. A touch 55 below it lies
    // between 45 and 150 and resizes; the bottom edge then follows to y = 190, a height of 215. A
    // touch 2 below it moves the box, whose centre ends at the finger, (130, 52).
    struct Case {
        CGRect frame;
        CGPoint from, to;
        CGRect expected;
    } cases[] = {
        // Near the bottom border: the first move picks the bottom edge, the next ones drag it.
        {box, {100, 105}, {100, 190}, {25, -25, 150, 215}},
        // In the middle: the box is picked up and follows the finger.
        {box, {100, 52}, {130, 52}, {55, -23, 150, 150}},
        // Far from the box: an ordinary stroke, the box stays.
        {{-400, -400, 150, 150}, {60, 60}, {120, 60}, {-400, -400, 150, 150}},
    };
    for (const Case& c : cases) {
        canvas().cloneStampReferenceView->setFrame(c.frame);
        canvas().finishReferenceMove();
        drag(c.from, c.to, 10);
        const CGRect frame = marker().frame();
        EXPECT_NEAR(frame.origin.x, c.expected.origin.x, 1e-6) << c.from.y;
        EXPECT_NEAR(frame.origin.y, c.expected.origin.y, 1e-6) << c.from.y;
        EXPECT_NEAR(frame.size.height, c.expected.size.height, 1e-6) << c.from.y;
        EXPECT_FALSE(canvas().dontDraw);
        // The drawing block and the chosen handle have to be cleared when the gesture ends, so
        // that the next one makes its own choice between resizing, moving and painting.
        EXPECT_EQ(canvas().typeForClassic, 0);
    }
}

TEST_F(CloneStampTest, TextureBoxResizesWithinItsLimitsOnly) {
    panel->setCloneStampType(ModelType::texture);
    canvas().cloneStampReferenceView->setFrame({0, 0, 300, 300});
    // The first move chooses the handle, the next ones resize.
    canvas().moveReferencePoint({300, 150});
    EXPECT_EQ(canvas().typeForClassic, 2);
    canvas().moveReferencePoint({420, 150});
    EXPECT_EQ(marker().frame(), (CGRect{0, 0, 420, 300}));
    canvas().moveReferencePoint({460, 150});  // 460 wide: refused, not clamped
    EXPECT_EQ(marker().frame(), (CGRect{0, 0, 420, 300}));

    // Handles 1 to 4 move the left, right, top and bottom edge and use only one coordinate of the
    // point. Handles 5 to 8 move the top left, bottom right, bottom left and top right corner. The
    // opposite side stays put: handle 1 at x = 100 leaves the right edge at 300 and the width
    // becomes 200. Handle 9 matches none and changes nothing.
    struct Case {
        int handle;
        CGPoint point;
        CGRect expected;
    } cases[] = {
        {1, {100, 0}, {100, 0, 200, 300}},   {3, {0, 50}, {0, 50, 300, 250}},
        {4, {0, 200}, {0, 0, 300, 200}},     {5, {50, 60}, {50, 60, 250, 240}},
        {6, {200, 400}, {0, 0, 200, 400}},   {7, {20, 350}, {20, 0, 280, 350}},
        {8, {310, 40}, {0, 40, 310, 260}},   {5, {160, 0}, {0, 0, 300, 300}},  // 140 wide: refused
        {9, {10, 10}, {0, 0, 300, 300}},
    };
    for (const Case& c : cases) {
        canvas().cloneStampReferenceView->setFrame({0, 0, 300, 300});
        canvas().resizeTextureBox(c.handle, c.point);
        EXPECT_EQ(marker().frame(), c.expected) << c.handle;
    }
}

TEST_F(CloneStampTest, HandleChoiceByBandsAndCorners) {
    panel->setCloneStampType(ModelType::texture);
    // A point level with the middle of a side picks that side even from far outside, such as
    // (-200, 140) for the left. A point beyond two sides at once picks the corner between them.
    struct Case {
        CGPoint point;
        int handle;
    } cases[] = {{{-200, 140}, 1}, {{500, 160}, 2}, {{140, -150}, 3}, {{160, 500}, 4},
                 {{-10, -10}, 5},  {{310, 310}, 6}, {{-10, 310}, 7},  {{310, -10}, 8}};
    for (const Case& c : cases) {
        canvas().cloneStampReferenceView->setFrame({0, 0, 300, 300});
        // A move chooses a handle only while none is set; a value left from the previous case
        // would be dragged instead.
        canvas().typeForClassic = 0;
        canvas().moveReferencePoint(c.point);
        EXPECT_EQ(canvas().typeForClassic, c.handle) << c.point.x << "," << c.point.y;
    }
}
