// The erase canvas container: building, fit and zoom limits, brush metrics and the loupe.
#include "tests/BackgroundErase/EraseCanvasFixture.h"

#include <cmath>

#include "Platform/UIKit/UIImageView.h"

using namespace erase_test;

namespace {

struct FitCase {
    CGSize picture;
    CGSize area;
    double fit;
    CGSize content;
    double horizontalInset;
    double verticalInset;
    double brushPixels;  // at size 0.5
};

}  // namespace

TEST_F(EraseCanvasTest, FitsCentresAndSizesTheBrushForThePicture) {
    const FitCase cases[] = {
        // A landscape photo on a phone: 390 / 2048 wide, vertical bands of 153.75.
        {{2048, 1536}, {390, 600}, 390.0 / 2048, {390, 292.5}, 0, 153.75, 0.335 * 2048 * 0.5},
        // A portrait picture limited by the height.
        {{100, 400}, {400, 600}, 1.5, {150, 600}, 125, 0, 0.335 * 400 * 0.5},
        // A small picture is enlarged to fit.
        {{20, 10}, {400, 600}, 20, {400, 200}, 0, 200, 0.335 * 20 * 0.5},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width << "x" << c.picture.height);
        open(solidPicture(int(c.picture.width), int(c.picture.height), {90, 120, 200, 255}), c.area);
        ASSERT_TRUE(container->isInitialized);
        const UIScrollView& scroll = *container->scrollView;
        EXPECT_NEAR(scroll.zoomScale(), c.fit, 1e-9);
        EXPECT_NEAR(scroll.minimumZoomScale, c.fit / 2, 1e-9);
        EXPECT_EQ(scroll.maximumZoomScale, 20);
        EXPECT_NEAR(container->canvasView->frame().size.width, c.content.width, 1e-6);
        EXPECT_NEAR(container->canvasView->frame().size.height, c.content.height, 1e-6);
        EXPECT_NEAR(scroll.contentInset().left, c.horizontalInset, 1e-6);
        EXPECT_NEAR(scroll.contentInset().right, c.horizontalInset, 1e-6);
        EXPECT_NEAR(scroll.contentInset().top, c.verticalInset, 1e-6);
        EXPECT_NEAR(scroll.contentInset().bottom, c.verticalInset, 1e-6);
        // At the fitted zoom one picture pixel is fit points and k is one half.
        EXPECT_NEAR(*view().brushSizeInPixel, c.brushPixels, 1e-2);
        const double longer = std::max(c.picture.width, c.picture.height);
        EXPECT_NEAR(*view().offsetDistanceInPixel, 0.5 * longer * 0.5, 1e-2);
        EXPECT_NEAR(*view().offsetSizeInPixel, longer * 0.05 * 0.5, 1e-3);
        EXPECT_NEAR(*view().brushBorderSizeInPixel, longer * 0.003 * 0.5, 1e-4);
        // The cursor circles have the brush's and the finger circle's sizes, the brush in the middle.
        EXPECT_NEAR(view().brushCircleView->frame().size.width, c.brushPixels, 1e-2);
        EXPECT_NEAR(view().brushCircleView->center().x, c.picture.width / 2, 1e-6);
        EXPECT_NEAR(view().offsetCircleView->center().y - view().brushCircleView->center().y,
                    *view().offsetDistanceInPixel, 1e-3);
    }
}

TEST_F(EraseCanvasTest, ZoomStopsAtSixTimesTheFitAndKeepsTheBrushSizeOnScreen) {
    open(solidPicture(200, 100, {90, 120, 200, 255}));  // fit 2
    UIScrollView& scroll = *container->scrollView;
    const double onScreen = *view().brushSizeInPixel * scroll.zoomScale();

    scroll.setZoomScale(12);  // exactly 6 x fit stays
    EXPECT_DOUBLE_EQ(scroll.zoomScale(), 12);
    scroll.setZoomScale(15);  // beyond snaps back
    EXPECT_DOUBLE_EQ(scroll.zoomScale(), 12);
    // The cap's own step reports first, then the step that overshot.
    ASSERT_GE(console.size(), 2u);
    EXPECT_EQ(console[console.size() - 2], "Zoom: 600.0");
    EXPECT_EQ(console.back(), "Zoom: 750.0");
    scroll.setZoomScale(0.1);  // the minimum is half the fit
    EXPECT_DOUBLE_EQ(scroll.zoomScale(), 1);

    // The metrics are recomputed when the zoom ends, not on each step.
    scroll.setZoomScale(5);
    container->scrollViewWillBeginZooming(scroll, container->canvasView.get());
    EXPECT_EQ(view().brushCircleView->alpha(), 0);
    EXPECT_EQ(view().offsetCircleView->alpha(), 0);
    container->scrollViewDidEndZooming(scroll, container->canvasView.get(), scroll.zoomScale());
    EXPECT_NEAR(*view().brushSizeInPixel * scroll.zoomScale(), onScreen, 1e-4);
    EXPECT_FLOAT_EQ(view().brushCircleView->alpha(), 0.5f);
}

TEST_F(EraseCanvasTest, NormalisedValuesExtrapolateAndZeroOffsetPaintsUnderTheFinger) {
    open(solidPicture(200, 100, {90, 120, 200, 255}));  // k = 0.5, longer side 200
    const struct {
        float size, offset;
        double brush, distance;
    } cases[] = {
        {0, 0, 0.07 * 200 * 0.5, 0},
        {1, 1, 0.6 * 200 * 0.5, 200 * 0.5},
        {2, -0.5f, (0.07 + 2 * 0.53) * 200 * 0.5, -0.5 * 200 * 0.5},
    };
    for (const auto& c : cases) {
        container->setBrushSize(c.size);
        container->setOffsetDistance(c.offset);
        EXPECT_NEAR(*view().brushSizeInPixel, c.brush, 1e-3);
        EXPECT_NEAR(*view().offsetDistanceInPixel, c.distance, 1e-3);
    }
}

TEST_F(EraseCanvasTest, BuildsOnceAtTheFirstLayoutWithAPictureAndAnArea) {
    open(nullptr);
    EXPECT_FALSE(container->isInitialized);
    EXPECT_EQ(container->drawingView, nullptr);

    // A first layout with no area yet would fit to zoom 0: it waits instead.
    container->setFrame({0, 0, 0, 0});
    container->image = solidPicture(200, 100, {90, 120, 200, 255});
    container->setNeedsLayout();
    root->layoutIfNeeded();
    EXPECT_FALSE(container->isInitialized);

    container->setFrame({0, 0, 400, 600});
    root->layoutIfNeeded();
    ASSERT_TRUE(container->isInitialized);
    EXPECT_DOUBLE_EQ(container->scrollView->zoomScale(), 2);
    EXPECT_TRUE(std::isfinite(*view().brushSizeInPixel));
    const auto built = container->drawingView;

    // Later passes, a new size included, neither rebuild nor re-fit.
    container->setFrame({0, 0, 300, 300});
    root->layoutIfNeeded();
    EXPECT_EQ(container->drawingView, built);
    EXPECT_DOUBLE_EQ(container->scrollView->zoomScale(), 2);
    EXPECT_EQ(container->subviews().back(), container->magnifyingView);
    EXPECT_TRUE(container->previewView->isHidden());
}

TEST_F(EraseCanvasTest, TheLoupeStartsTopLeftAndMovesAwayFromTheFinger) {
    open(solidPicture(200, 100, {90, 120, 200, 255}));
    container->setOffsetDistance(0);
    const auto& loupe = container->magnifyingView;
    EXPECT_EQ(loupe->frame(), (CGRect{12, 12, 96, 96}));
    EXPECT_TRUE(loupe->isHidden());

    // Screen points: the pan begins after 10 points, the loupe shows with its first change.
    TouchSynthesis touches(root);
    auto pan = [&](CGPoint from) {
        touches.down({from});
        for (CGFloat dx : {6, 12, 14}) touches.move({{from.x + dx, from.y}});
        RunLoop::main().runUntilIdle();
    };
    pan({200, 300});
    EXPECT_EQ(loupe->frame(), (CGRect{10, 10, 108, 108}));
    EXPECT_FALSE(loupe->isHidden());
    touches.up();
    EXPECT_TRUE(loupe->isHidden());

    // A finger that reaches the loupe sends it to the other side, and back again.
    pan({40, 60});
    touches.up();
    EXPECT_EQ(loupe->frame(), (CGRect{400 - 10 - 108, 10, 108, 108}));
    pan({360, 60});
    touches.up();
    EXPECT_EQ(loupe->frame(), (CGRect{10, 10, 108, 108}));
}
