// The Metal erase view: stamping, the offset paint point, the two views of the tools,
// strokes of both brushes, masks handed in, cancelled strokes and export.
#include "tests/BackgroundErase/EraseCanvasFixture.h"

#include "Src/ObjectRemoval/DrawingViewDelegate.h"
#include "Src/Rendering/MTLTextureExtensions.h"
#include "Src/Rendering/ImageMaskingDrawer.h"
#include "Src/Rendering/MaskDrawer.h"
#include "Src/Rendering/OverlayDrawer.h"
#include "Src/Rendering/RenderingResources.h"

using namespace erase_test;

namespace {

// Counts the stamps of each segment and remembers where they went.
class CountingMaskDrawer : public MaskDrawer {
public:
    using MaskDrawer::MaskDrawer;
    std::vector<int> segments;
    std::vector<CGPoint> stamps;
    void beginStroke() override {
        segments.push_back(0);
        MaskDrawer::beginStroke();
    }
    void drawBrushStamp(OperationType mode, double x, double y, float size) override {
        ++segments.back();
        stamps.push_back({x, y});
        MaskDrawer::drawBrushStamp(mode, x, y, size);
    }
};

class RecordingLoupe : public DrawingViewDelegate {
public:
    std::vector<std::string> calls;
    void drawMagnifier(const std::shared_ptr<MTLTexture>&, double, double, float, float) override {
        calls.push_back("draw");
    }
    void hideMagnifier() override { calls.push_back("hide"); }
    void placeMagnifier() override { calls.push_back("place"); }
    void avoidMagnifier() override { calls.push_back("avoid"); }
};

// Left half red, right half blue, opaque.
UIImageRef twoTonePicture() {
    return makePicture(200, 100, [](int x, int) {
        return x < 100 ? Pixel{220, 30, 30, 255} : Pixel{30, 30, 220, 255};
    });
}

// White (erased) over the right half.
UIImageRef rightHalfErased(int width = 200, int height = 100) {
    return makePicture(width, height, [width](int x, int) {
        return x < width / 2 ? Pixel{0, 0, 0, 255} : Pixel{255, 255, 255, 255};
    });
}

}  // namespace

TEST_F(EraseCanvasTest, EverySegmentGetsTwentyFiveToFiftyStamps) {
    open(twoTonePicture());
    auto counting = std::make_shared<CountingMaskDrawer>(true, 200, 100);
    view().maskDrawer = counting;
    view().brushSizeInPixel = 100;
    view().beginStroke({0, 0});
    // The first change stamps on its own point; then 300, 900 and 1500 pixels.
    for (CGPoint p : {CGPoint{0, 0}, CGPoint{300, 0}, CGPoint{300, 900}, CGPoint{-1200, 900}}) view().continueStroke(p);
    EXPECT_EQ(counting->segments, (std::vector<int>{25, 25, 45, 50}));
    for (int i = 0; i < 25; ++i) EXPECT_EQ(counting->stamps[i], (CGPoint{0, 0}));
    // The segment's end is not stamped: it starts the next one.
    EXPECT_EQ(counting->stamps[25], (CGPoint{0, 0}));
    EXPECT_EQ(counting->stamps[26], (CGPoint{12, 0}));
    EXPECT_EQ(counting->stamps[50], (CGPoint{300, 0}));
    EXPECT_EQ(MTKEraseView::stampCount(1e12, 0.001f), 50);
}

TEST_F(EraseCanvasTest, TheBrushPaintsAboveTheFingerByTheOffset) {
    open(twoTonePicture());  // offset 50 pixels at the start
    ASSERT_FLOAT_EQ(*view().offsetDistanceInPixel, 50);
    drag({40, 90}, {160, 90}, 12);
    const UIImageRef mask = exportedMask();
    EXPECT_GT(pixelAt(mask, 100, 40).r, 200);  // painted 50 above the finger
    EXPECT_EQ(pixelAt(mask, 100, 90).r, 0);    // not under it
    // The brush circle sits on the last paint point, the finger circle under it on the finger.
    const CGPoint brush = view().brushCircleView->center();
    EXPECT_NEAR(brush.y, 40, 1e-6);
    EXPECT_NEAR(view().offsetCircleView->center().y, 90, 1e-6);
    EXPECT_EQ(view().offsetCircleView->center().x, brush.x);
    EXPECT_EQ(view().brushCircleView->superview().get(), container->drawingView.get());
}

TEST_F(EraseCanvasTest, SegmentsRedoOnlyTheirOwnPixelsYetMatchAWholePass) {
    open(twoTonePicture(), {400, 600}, rightHalfErased());
    container->setOffsetDistance(0);
    container->setBrushSize(0.2f);  // 0.176 x 200 x 0.5 ~ 17.6 pixels
    // Strokes that run off every edge, in both tools.
    drag({5, 5}, {195, 95}, 10);
    view().setDrawingMode(OperationType::remove);
    drag({195, 5}, {5, 95}, 10);
    auto tinted = RenderingResources::makeEmptyTexture(200, 100);
    OverlayDrawer({1, 0, 0, 0.5f}).drawToTexture(view().imageTexture, view().maskDrawer->getMaskTexture(), tinted);
    EXPECT_TRUE(samePixels(toUIImage(tinted), toUIImage(view().finalViewTexture)));
    view().setDrawingMode(OperationType::draw);
    const auto [cutout, mask] = view().exportImageAndMask();
    auto maskTexture = RenderingResources::makeTexture(mask);
    auto whole = RenderingResources::makeEmptyTexture(200, 100);
    ImageMaskingDrawer().draw(view().imageTexture, maskTexture, whole);
    const UIImageRef expected = toUIImage(whole);
    const UIImageRef shown = toUIImage(view().finalViewTexture);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const Pixel a = pixelAt(cutout, x, y), b = pixelAt(expected, x, y), c = pixelAt(shown, x, y);
            ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << x << "," << y;
            ASSERT_TRUE(c.r == b.r && c.a == b.a) << x << "," << y;
        }
    // A segment's region stays inside the picture.
    const TextureRegion edge = view().segmentRegion({-50, 90}, {10, 400}, 40);
    EXPECT_EQ(edge.x, 0u);
    EXPECT_EQ(edge.y, 69u);
    EXPECT_EQ(edge.width, 31u);
    EXPECT_EQ(edge.height, 31u);
    EXPECT_EQ(view().segmentRegion({500, 500}, {600, 600}, 10).width, 0u);
}

TEST_F(EraseCanvasTest, EraserShowsTheCutOutAndRestoreTheTintedPicture) {
    open(twoTonePicture(), {400, 600}, rightHalfErased());
    // Erasing: the right half is transparent in what the view shows.
    UIImageRef shown = toUIImage(view().finalViewTexture);
    EXPECT_EQ(pixelAt(shown, 50, 50).a, 255);
    EXPECT_EQ(pixelAt(shown, 150, 50).a, 0);
    // Restoring: the whole picture, the erased half tinted red at half opacity; the mask stays.
    view().setDrawingMode(OperationType::remove);
    shown = toUIImage(view().finalViewTexture);
    EXPECT_EQ(pixelAt(shown, 50, 50).r, 220);
    EXPECT_EQ(pixelAt(shown, 150, 50).a, 255);
    EXPECT_NEAR(pixelAt(shown, 150, 50).r, (30 + 255) / 2, 2);
    EXPECT_NEAR(pixelAt(shown, 150, 50).b, 220 / 2, 2);
    EXPECT_EQ(pixelAt(exportedMask(), 150, 50).r, 255);

    // A restore stroke paints black: the cut-out regains those pixels.
    container->setOffsetDistance(0);
    container->setBrushSize(0.3f);  // 0.229 x 200 x 0.5 ~ 23 pixels
    drag({110, 50}, {190, 50}, 12);
    EXPECT_EQ(pixelAt(exportedMask(), 150, 50).r, 0);
    EXPECT_EQ(pixelAt(exportedCutout(), 150, 50).a, 255);
    EXPECT_EQ(pixelAt(exportedCutout(), 150, 95).a, 0);
    // Back to the eraser: the cut-out again, with the restored band.
    view().setDrawingMode(OperationType::draw);
    shown = toUIImage(view().finalViewTexture);
    EXPECT_EQ(pixelAt(shown, 150, 50).b, 220);
    EXPECT_EQ(pixelAt(shown, 150, 95).a, 0);
}

TEST_F(EraseCanvasTest, WithoutAMaskNothingIsErasedAndRestoreTintsNothing) {
    open(twoTonePicture());
    UIImageRef shown = toUIImage(view().finalViewTexture);
    EXPECT_EQ(pixelAt(shown, 150, 50).a, 255);
    view().setDrawingMode(OperationType::remove);
    shown = toUIImage(view().finalViewTexture);
    EXPECT_EQ(pixelAt(shown, 150, 50).r, 30);
    EXPECT_EQ(pixelAt(shown, 50, 50).r, 220);
    const auto [cutout, mask] = view().exportImageAndMask();
    EXPECT_EQ(canvas_test::markedCount(mask), 0);
    EXPECT_EQ(mask->cgImage()->width(), 200);
    EXPECT_EQ(cutout->cgImage()->height(), 100);
}

TEST_F(EraseCanvasTest, AMaskOfAnotherSizeIsStretchedToThePicture) {
    // Half the picture's size: ignoring it would make Done return an empty mask.
    open(twoTonePicture(), {400, 600}, rightHalfErased(100, 50));
    const UIImageRef mask = exportedMask();
    EXPECT_EQ(mask->cgImage()->width(), 200);
    EXPECT_EQ(pixelAt(mask, 20, 50).r, 0);
    EXPECT_EQ(pixelAt(mask, 180, 50).r, 255);
    EXPECT_EQ(pixelAt(exportedCutout(), 180, 50).a, 0);
}

TEST_F(EraseCanvasTest, APanThatNeverMovesStampsNothingAndACancelledOneHidesTheLoupe) {
    open(twoTonePicture());
    auto loupe = std::make_shared<RecordingLoupe>();
    view().customDelegate = loupe;
    auto counting = std::make_shared<CountingMaskDrawer>(true, 200, 100);
    view().maskDrawer = counting;
    container->setOffsetDistance(0);
    TouchSynthesis touches(root);

    // Begins (after 10 points) and lifts without a further move.
    touches.down({onScreen({100, 50})});
    touches.move({onScreen({108, 50})});
    touches.up();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(loupe->calls, (std::vector<std::string>{"place", "hide"}));
    EXPECT_TRUE(counting->segments.empty());

    loupe->calls.clear();
    counting->segments.clear();
    touches.down({onScreen({60, 50})});
    for (CGFloat x : {66, 72, 78}) touches.move({onScreen({x, 50})});
    touches.cancel();
    RunLoop::main().runUntilIdle();
    ASSERT_FALSE(loupe->calls.empty());
    EXPECT_EQ(loupe->calls.front(), "place");
    EXPECT_EQ(loupe->calls.back(), "hide");
    EXPECT_GT(canvas_test::markedCount(exportedMask()), 0);  // what it painted stays
}

TEST_F(EraseCanvasTest, TheScreenShowsTheViewTextureAfterEveryMoveOfBothTools) {
    open(twoTonePicture(), {400, 600}, rightHalfErased());
    container->setOffsetDistance(0);
    container->setBrushSize(0.2f);
    // Each frame copies only what the moves changed into a drawable that holds the frame shown.
    const auto screenShowsTheView = [this] {
        view().drawInMTKView(view());
        RenderingResources::flush();
        const CGImageRef shown = view().metalLayer().contents();
        return shown && samePixels(UIImage::create(shown), toUIImage(view().finalViewTexture));
    };
    EXPECT_TRUE(screenShowsTheView());
    for (OperationType tool : {OperationType::draw, OperationType::remove, OperationType::draw}) {
        view().setDrawingMode(tool);
        EXPECT_TRUE(screenShowsTheView()) << "after switching to " << int(tool);
        view().beginStroke({20, 20});
        for (CGPoint p : {CGPoint{20, 20}, CGPoint{90, 60}, CGPoint{185, 30}, CGPoint{240, -20}}) {
            view().continueStroke(p);
            EXPECT_TRUE(screenShowsTheView()) << "tool " << int(tool) << " at " << p.x << ", " << p.y;
        }
        view().endStroke({240, -20});
    }
}
