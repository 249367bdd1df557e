// The mask canvas: strokes of each tool, the lasso, tool changes, and the exchange of
// picture and mask with the editor.
#include "tests/ObjectRemoval/CanvasFixture.h"

#include <cstring>

#include "Platform/UIKit/UIImageView.h"
#include "Src/ObjectRemoval/LassoView.h"
#include "Src/Rendering/MaskDrawer.h"
#include "Src/Rendering/OverlayDrawer.h"
#include "Src/Rendering/RenderingResources.h"

using namespace canvas_test;

namespace {

// Counts the stamps of each stroke segment.
class CountingMaskDrawer : public MaskDrawer {
public:
    using MaskDrawer::MaskDrawer;
    std::vector<int> segments;
    void beginStroke() override {
        segments.push_back(0);
        MaskDrawer::beginStroke();
    }
    void drawBrushStamp(OperationType mode, double x, double y, float size) override {
        ++segments.back();
        MaskDrawer::drawBrushStamp(mode, x, y, size);
    }
};

}  // namespace

TEST_F(CanvasTest, StampCountFollowsTheLongerAxisOfEachSegment) {
    auto counting = std::make_shared<CountingMaskDrawer>(false, 200, 100);
    canvas().maskDrawer = counting;
    canvas().setDrawingMode(OperationType::draw);
    canvas().brushSizeInPixel = 4;
    canvas().beginStroke({10, 10});
    // First move: 25 stamps on one spot; then 3, 7.5 and 12 diameters, and a diagonal.
    for (CGPoint p : {CGPoint{10, 10}, CGPoint{22, 10}, CGPoint{52, 10}, CGPoint{100, 10}, CGPoint{130, 40}})
        canvas().continueStroke(p);
    canvas().endStroke({130, 40});
    EXPECT_EQ(counting->segments, (std::vector<int>{25, 25, 37, 50, 37}));
}

TEST_F(CanvasTest, BrushMarksEraserUnmarksAndTheExportSeesEveryStroke) {
    canvas().setDrawingMode(OperationType::draw);
    drag({40, 50}, {160, 50});
    UIImageRef mask = exportedMask();
    EXPECT_GT(pixelAt(mask, 100, 50).r, 200);
    EXPECT_EQ(pixelAt(mask, 100, 5).r, 0);
    EXPECT_EQ(screen->count("strokeDidEnd"), 1);
    // The view shows the picture tinted red where marked.
    UIImageRef view = toUIImage(canvas().finalViewTexture);
    EXPECT_GT(pixelAt(view, 150, 50).r, pixelAt(picture, 150, 50).r + 50);
    EXPECT_EQ(pixelAt(view, 150, 5).r, pixelAt(picture, 150, 5).r);

    canvas().setDrawingMode(OperationType::remove);  // keeps the mask
    EXPECT_GT(markedCount(exportedMask()), 0);
    panel->setBrushSize(1);
    drag({20, 50}, {180, 50});
    EXPECT_EQ(markedCount(exportedMask()), 0);
    // Brush opacity is for clone stamp and restore only.
    canvas().brushOpacity = 0.1f;
    canvas().setDrawingMode(OperationType::draw);
    drag({40, 50}, {160, 50});
    EXPECT_GT(pixelAt(exportedMask(), 100, 50).r, 200);
    EXPECT_FALSE(canvas().isPaused);
}

TEST_F(CanvasTest, StrokesOutsideTheCanvasPaintNothingThere) {
    canvas().setDrawingMode(OperationType::draw);
    canvas().brushSizeInPixel = 6;
    canvas().beginStroke({20, 50});
    canvas().continueStroke({20, 50});
    canvas().continueStroke({20, 140});  // outside: nothing, the last point stays
    canvas().continueStroke({60, 50});
    canvas().endStroke({60, 50});
    UIImageRef mask = exportedMask();
    EXPECT_GT(pixelAt(mask, 40, 50).r, 200);
    EXPECT_EQ(pixelAt(mask, 20, 95).r, 0);
}

TEST_F(CanvasTest, QuickAndCloneToolsStartFromAnEmptyMask) {
    struct Case {
        OperationType next;
        bool keepsMask;
    } cases[] = {{OperationType::remove, true},     {OperationType::lasso, true}, {OperationType::quick, false},
                 {OperationType::cloneStamp, false}, {OperationType::restore, false}};
    for (const Case& c : cases) {
        canvas().setDrawingMode(OperationType::draw);
        drag({40, 50}, {160, 50});
        canvas().setDrawingMode(c.next);
        EXPECT_EQ(markedCount(exportedMask()) > 0, c.keepsMask) << static_cast<int>(c.next);
    }
    // Setting the tool it already has changes nothing.
    canvas().setDrawingMode(OperationType::draw);
    drag({40, 50}, {160, 50});
    auto drawer = canvas().maskDrawer;
    canvas().setDrawingMode(OperationType::draw);
    EXPECT_EQ(canvas().maskDrawer, drawer);
}

TEST_F(CanvasTest, QuickStrokeEndsWithTheScreenToldAndAPanWithoutMovesPaintsNothing) {
    // The quick tool is the panel's first tool.
    EXPECT_EQ(canvas().drawingMode(), OperationType::quick);
    canvas().beginStroke({50, 50});
    canvas().endStroke({50, 50});
    EXPECT_EQ(markedCount(exportedMask()), 0);
    drag({40, 30}, {120, 30});
    EXPECT_GT(markedCount(exportedMask()), 0);
    EXPECT_EQ(screen->count("strokeDidEnd"), 1);
    EXPECT_GE(screen->count("dismissMirrorAndHints"), 1);
}

TEST_F(CanvasTest, ACancelledPanEndsLikeALiftedFinger) {
    canvas().setDrawingMode(OperationType::draw);
    TouchSynthesis fingers(root);
    fingers.down({onScreen({40, 50})});
    for (int i = 1; i <= 6; ++i) fingers.move({onScreen({40.0 + 15 * i, 50})});
    EXPECT_FALSE(panel->magnifyingView->isHidden());
    fingers.cancel();
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(panel->magnifyingView->isHidden());
    EXPECT_EQ(screen->count("strokeDidEnd"), 1);
    EXPECT_FALSE(canvas().lastDrawPoint.has_value());
    EXPECT_GT(markedCount(exportedMask()), 0);
}

TEST_F(CanvasTest, LassoMarksItsOutlineWhileDrawingAndThePolygonOnRelease) {
    EXPECT_TRUE(canvas().hasNoMarks());
    canvas().setDrawingMode(OperationType::lasso);
    panel->setLassoMode(true);
    TouchSynthesis fingers(root);
    const std::vector<CGPoint> path{{40, 20}, {160, 20}, {160, 80}, {40, 80}, {40, 25}};
    fingers.down({onScreen(path[0])});
    fingers.move({onScreen({52, 20})});
    for (const CGPoint& p : path) fingers.move({onScreen(p)});
    const int whileDrawing = markedCount(exportedMask());
    EXPECT_GT(whileDrawing, 0);
    EXPECT_EQ(pixelAt(exportedMask(), 100, 50).r, 0);  // inside: not yet
    // Each move merges only its own segment, yet the band is the whole outline's (the outline
    // is drawn at half opacity, so its inside marks at half strength).
    UIImageRef outline = LassoView::imageFromLayer(canvas().lassoView->selectionBorderLayer);
    int covered = 0, marked = 0, missed = 0;
    UIImageRef traced = exportedMask();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const int alpha = pixelAt(outline, x, y).a, value = pixelAt(traced, x, y).r;
            covered += alpha > 0;
            marked += value > 0;
            missed += alpha >= 127 && value < 127;
        }
    EXPECT_GT(covered, 0);
    EXPECT_EQ(missed, 0);
    EXPECT_NEAR(marked, covered, covered / 50);
    EXPECT_EQ(canvas().lassoView->alpha(), 1);
    fingers.up();
    RunLoop::main().runUntilIdle();
    UIImageRef mask = exportedMask();
    EXPECT_GT(pixelAt(mask, 100, 50).r, 127);
    EXPECT_EQ(pixelAt(mask, 10, 50).r, 0);
    EXPECT_EQ(canvas().lassoView->alpha(), 0);
    EXPECT_TRUE(canvas().lassoView->nonInvertedMask->sublayers().empty());
    // The screen takes an untouched mask for empty without reading it back: a lasso's marks count.
    EXPECT_FALSE(canvas().hasNoMarks());
}

TEST_F(CanvasTest, ReplaceShowsTheNewPictureUntintedAndRestoreTintsTheGivenMask) {
    canvas().setDrawingMode(OperationType::draw);
    drag({40, 50}, {160, 50});
    UIImageRef other = solidPicture(200, 100, {10, 200, 10, 255});
    panel->restoreImageAndMask(other, nullptr);
    EXPECT_EQ(markedCount(exportedMask()), 0);
    EXPECT_EQ(pixelAt(toUIImage(canvas().finalViewTexture), 100, 50).g, 200);

    UIImageRef half = makePicture(200, 100, [](int x, int) { return x < 100 ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 255}; });
    panel->restoreImageAndMask(other, half);
    auto exported = canvas().exportImageAndMask();
    EXPECT_EQ(pixelAt(exported.first, 150, 50).g, 200);
    EXPECT_EQ(markedCount(exported.second), 100 * 100);
    UIImageRef view = toUIImage(canvas().finalViewTexture);
    EXPECT_GT(pixelAt(view, 50, 50).r, 100);
    EXPECT_EQ(pixelAt(view, 150, 50).r, 10);
    // A mask stroke leaves the picture as it was: the next export hands back the same one.
    canvas().setDrawingMode(OperationType::draw);
    drag({120, 50}, {180, 50});
    auto afterStroke = canvas().exportImageAndMask();
    EXPECT_EQ(afterStroke.first, exported.first);
    EXPECT_GT(markedCount(afterStroke.second), 100 * 100);
}

TEST_F(CanvasTest, RestoreBrushPaintsTheOpenedPictureBackIntoTheExport) {
    panel->restoreImageAndMask(solidPicture(200, 100, {0, 0, 255, 255}), nullptr);
    canvas().setDrawingMode(OperationType::restore);
    TouchSynthesis fingers(root);
    fingers.down({onScreen({20, 50})});
    for (int i = 1; i <= 8; ++i) fingers.move({onScreen({20.0 + 10 * i, 50})});
    // Painted into the view, not yet into the picture.
    EXPECT_EQ(pixelAt(exportedPicture(), 60, 50).b, 255);
    fingers.up();
    RunLoop::main().runUntilIdle();
    UIImageRef result = exportedPicture();
    EXPECT_EQ(pixelAt(result, 60, 50).r, 200);
    EXPECT_EQ(pixelAt(result, 60, 5).b, 255);
}

TEST_F(CanvasTest, ReleasingTheCanvasSaysSo) {
    canvas().setDrawingMode(OperationType::draw);
    console.clear();
    panel.reset();
    root.reset();
    EXPECT_NE(std::find(console.begin(), console.end(), "DrawingView:: Deallocate"), console.end());
}

TEST_F(CanvasTest, FramesPresentTheViewTextureOnlyWhenItChanged) {
    CAMetalLayer& layer = canvas().metalLayer();
    canvas().drawInMTKView(canvas());
    const unsigned shown = layer.presentedCount();
    canvas().drawInMTKView(canvas());
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(layer.presentedCount(), shown);
    canvas().setDrawingMode(OperationType::draw);
    drag({40, 50}, {160, 50});
    canvas().drawInMTKView(canvas());
    RunLoop::main().runUntilIdle();
    EXPECT_GT(layer.presentedCount(), shown);
    // What the screen shows is the tinted view texture, pixel for pixel.
    ASSERT_TRUE(layer.contents());
    EXPECT_EQ(pixelAt(UIImage::create(layer.contents()), 100, 50).r,
              pixelAt(toUIImage(canvas().finalViewTexture), 100, 50).r);
}

namespace {

bool sameTexture(const std::shared_ptr<MTLTexture>& a, const std::shared_ptr<MTLTexture>& b) {
    const UIImageRef first = toUIImage(a), second = toUIImage(b);
    const CGImage& x = *first->cgImage();
    const CGImage& y = *second->cgImage();
    return x.width() == y.width() && x.height() == y.height() &&
           std::memcmp(x.data(), y.data(), x.bytesPerRow() * std::size_t(x.height())) == 0;
}

}  // namespace

// Each move redraws only the part of the view it reaches and presents only that part; the view
// and the screen must still show what redrawing everything shows.
TEST_F(CanvasTest, EveryToolShowsWhatRedrawingEverythingShows) {
    const OperationType tools[] = {OperationType::draw, OperationType::remove, OperationType::lasso,
                                   OperationType::cloneStamp, OperationType::restore};
    const std::vector<CGPoint> path{{30, 50}, {45, 48}, {60, 52}, {75, 50}, {90, 30}, {90, 70}, {150, 70}, {40, 60}};
    for (OperationType tool : tools) {
        SCOPED_TRACE(static_cast<int>(tool));
        SetUp();
        // A second canvas that brings its temporary texture level with the whole view before
        // every move: what clone stamp and restore read when the whole view was copied each time.
        auto referencePanel = std::make_shared<CanvasPanelView>(CGRect{0, 0, 400, 600});
        referencePanel->image = picture;
        referencePanel->canvasPanelCoordinateSpace = root;
        root->addSubview(referencePanel);
        root->layoutIfNeeded();
        RunLoop::main().runUntilIdle();
        std::vector<MTKDrawingView*> canvases{&canvas(), referencePanel->drawingView.get()};
        for (MTKDrawingView* view : canvases) {
            view->setDrawingMode(OperationType::draw);
            view->beginStroke({100, 20});
            view->continueStroke({100, 20});
            view->endStroke({100, 20});
            if (tool == OperationType::restore) view->restoreImageAndMask(solidPicture(200, 100, {0, 0, 255, 255}), nullptr);
            view->setDrawingMode(tool);
            view->setLassoMode(tool == OperationType::lasso);
            view->brushSizeInPixel = 12;
            if (tool == OperationType::cloneStamp) {
                // The source trails the finger by less than a stamp: it reads what earlier moves painted.
                view->cloneStampReferenceView->setCenter({20, 50});
                view->finishReferenceMove();
            }
            view->drawInMTKView(*view);
            view->beginStroke(path.front());
            for (const CGPoint& p : path) {
                if (view != canvases.front()) copyTo(view->finalViewTexture, view->temporaryTexture);
                view->continueStroke(p);
                view->drawInMTKView(*view);
            }
            view->endStroke(path.back());
            view->drawInMTKView(*view);
            RunLoop::main().runUntilIdle();
        }
        MTKDrawingView& view = canvas();
        EXPECT_TRUE(sameTexture(view.finalViewTexture, referencePanel->drawingView->finalViewTexture));
        EXPECT_TRUE(sameTexture(view.imageTexture, referencePanel->drawingView->imageTexture));
        // The view texture is the picture tinted by the mask, everywhere.
        auto whole = RenderingResources::makeEmptyTexture(200, 100);
        OverlayDrawer({1, 0, 0, 0.5f}).drawToTexture(view.imageTexture, view.maskDrawer->getMaskTexture(), whole);
        EXPECT_TRUE(sameTexture(view.finalViewTexture, whole));
        // The screen shows the view texture, pixel for pixel.
        const CGImage& shown = *view.metalLayer().contents();
        const UIImageRef viewPicture = toUIImage(view.finalViewTexture);
        const CGImage& expected = *viewPicture->cgImage();
        EXPECT_EQ(std::memcmp(shown.data(), expected.data(), expected.bytesPerRow() * std::size_t(expected.height())), 0);
        referencePanel->removeFromSuperview();
    }
}

// An upright picture of one pixel per point reaches the texture unchanged, so the export hands it
// back without reading the texture; any other picture is read back. Both give the texture's bytes.
TEST_F(CanvasTest, ExportedPictureIsWhatTheTextureHolds) {
    const UIImageRef gradient = makePicture(200, 100, [](int x, int y) {
        return Pixel{x, y * 2, (x + y) / 2, x < 50 ? 128 : 255};
    });
    const UIImageRef doubled = UIImage::create(
        makePicture(400, 200, [](int x, int y) { return Pixel{x / 2, y, 30, 255}; })->cgImage(), 2);
    struct Case {
        const char* name;
        UIImageRef picture;
        bool verbatim;
    } cases[] = {{"upright, one pixel per point", gradient, true}, {"two pixels per point", doubled, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel->restoreImageAndMask(c.picture, nullptr);
        const UIImageRef exported = canvas().exportImageAndMask().first;
        EXPECT_EQ(exported->cgImage() == c.picture->cgImage(), c.verbatim);
        EXPECT_EQ(exported->scale(), 1);
        const UIImageRef readBack = toUIImage(canvas().imageTexture);
        const CGImage& x = *exported->cgImage();
        const CGImage& y = *readBack->cgImage();
        ASSERT_EQ(x.width(), y.width());
        ASSERT_EQ(x.height(), y.height());
        EXPECT_EQ(std::memcmp(x.data(), y.data(), x.bytesPerRow() * std::size_t(x.height())), 0);
    }
}

namespace {

std::vector<std::uint8_t> bytesOf(const UIImageRef& image) {
    const CGImage& bitmap = *image->cgImage();
    return {bitmap.data(), bitmap.data() + bitmap.bytesPerRow() * std::size_t(bitmap.height())};
}

}  // namespace

// Strokes read back into pictures made when they start; one handed out (to the history, to a
// removal) must keep its pixels while later strokes paint and export again.
TEST_F(CanvasTest, ExportsKeepTheirPixelsWhileLaterStrokesExport) {
    struct Case {
        OperationType tool;
        bool picture;  // the tool paints the picture, not the mask
    } cases[] = {{OperationType::draw, false}, {OperationType::restore, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.tool));
        SetUp();
        panel->restoreImageAndMask(solidPicture(200, 100, {0, 0, 255, 255}), nullptr);
        canvas().setDrawingMode(c.tool);
        drag({20, 50}, {60, 50});
        auto export1 = canvas().exportImageAndMask();
        const UIImageRef first = c.picture ? export1.first : export1.second;
        const std::vector<std::uint8_t> kept = bytesOf(first);
        drag({100, 50}, {180, 50});
        auto export2 = canvas().exportImageAndMask();
        const UIImageRef second = c.picture ? export2.first : export2.second;
        EXPECT_NE(first->cgImage(), second->cgImage());
        EXPECT_EQ(bytesOf(first), kept);
        EXPECT_NE(bytesOf(second), kept);
        const auto& texture = c.picture ? canvas().imageTexture : canvas().maskDrawer->getMaskTexture();
        EXPECT_EQ(bytesOf(second), bytesOf(toUIImage(texture)));
    }
}
