// The canvas panel: one-time set-up, fitting and the zoom limits, the brush size at every
// zoom, and the loupe.
#include "tests/ObjectRemoval/CanvasFixture.h"

#include "Src/ObjectRemoval/MagnifyingView.h"

using namespace canvas_test;

TEST_F(CanvasTest, SetUpBuildsOnceFitsAndReportsAHundredPercent) {
    ASSERT_TRUE(panel->isInitialized);
    // The fit is the smaller of 400 / 200 and 600 / 100, so the width decides. The lower zoom
    // limit is half of it.
    EXPECT_DOUBLE_EQ(panel->scrollView->zoomScale(), 2.0);
    EXPECT_DOUBLE_EQ(panel->scrollView->minimumZoomScale, 1.0);
    // This is the scroll view's own limit. The tighter cap of six times the fit, 12 here, is
    // applied while zooming.
    EXPECT_DOUBLE_EQ(panel->scrollView->maximumZoomScale, 20.0);
    ASSERT_FALSE(screen->zooms.empty());
    EXPECT_FLOAT_EQ(screen->zooms.back(), 100);
    EXPECT_EQ(screen->events.back(), "fit:off");
    // Slider 0.5 stands for 33.5 points on screen, which at zoom 2 cover 16.75 picture pixels.
    EXPECT_FLOAT_EQ(*canvas().brushSizeInPixel, 0.335f * 100 * 0.5f);
    EXPECT_EQ(panel->scrollView->contentInset().top, 200);  // 400 x 200 on screen, centred
    // The canvas keeps the picture's own size although it appears 400 points wide, because the
    // zoom is applied outside its frame.
    EXPECT_EQ(canvas().frame().size.width, 200);

    // Holding the old canvas also keeps its address from being reused, so the pointer comparison
    // below proves that the second layout built no new one.
    auto drawing = panel->drawingView;
    panel->setNeedsLayout();
    root->layoutIfNeeded();
    EXPECT_EQ(panel->drawingView, drawing);
    EXPECT_EQ(panel->subviews().size(), 2u);  // scroll view and loupe
}

TEST(CanvasPanelWithoutPicture, BuildsNothingUntilThePictureArrives) {
    RunLoop::main().useManualClock(true);
    auto panel = std::make_shared<CanvasPanelView>(CGRect{0, 0, 400, 600});
    auto screen = std::make_shared<RecordingScreen>();
    panel->containerViewDelegate = screen;
    // This panel has no superview to start a layout pass, so layoutSubviews is called directly.
    panel->layoutSubviews();
    EXPECT_FALSE(panel->isInitialized);
    EXPECT_TRUE(panel->subviews().empty());
    // Before set-up there is no fit or zoom to convert with, and the size is 0.
    EXPECT_EQ(panel->brushSizeForImage(0.5f), 0);
    panel->image = solidPicture(100, 100, {0, 0, 0, 255});
    panel->layoutSubviews();
    EXPECT_TRUE(panel->isInitialized);
    // 100 x 100 at fit 4: the absolute limit 20 is 500 %, below the six-fold cap.
    panel->scrollView->setZoomScale(50);
    // Six times the fit would be 24, so here the scroll view's own limit stops the zoom first.
    EXPECT_DOUBLE_EQ(panel->scrollView->zoomScale(), 20);
    EXPECT_FLOAT_EQ(screen->zooms.back(), 500);
}

TEST_F(CanvasTest, ZoomStopsAtHalfAndSnapsBackToSixTimesTheFit) {
    panel->scrollView->setZoomScale(0.2);
    EXPECT_DOUBLE_EQ(panel->scrollView->zoomScale(), 1.0);
    // Set-up and the first zoom have already reported, so both records are emptied to count only
    // the next step.
    screen->zooms.clear();
    console.clear();
    // 12.24 is two percent past the cap of 12. Reported before the snap it would read 612 percent.
    panel->scrollView->setZoomScale(12.24);
    EXPECT_DOUBLE_EQ(panel->scrollView->zoomScale(), 12.0);
    // The step past the cap reports what the picture shows, never the figure before the snap.
    ASSERT_EQ(screen->zooms.size(), 1u);
    EXPECT_FLOAT_EQ(screen->zooms[0], 600);
    // rfind with start position 0 can match only at the beginning, so this is a prefix test and
    // the rest of the log line is free.
    EXPECT_EQ(console.back().rfind("Zoom: 600", 0), 0u);
}

TEST_F(CanvasTest, BrushKeepsItsScreenSizeAcrossZoomAndSlider) {
    // The expected pixels are (7 + 53 * slider) / zoom. Slider 0.5 gives 33.5 points, hence 16.75
    // pixels at zoom 2 and 8.375 at zoom 4; slider 1 gives 60 points, hence 30 and, at zoom 1, 60.
    struct Case {
        float slider, zoom, pixels;
    } cases[] = {{0.5f, 2, 16.75f}, {0.5f, 4, 8.375f}, {0, 2, 3.5f}, {1, 2, 30}, {1, 1, 60}};
    for (const Case& c : cases) {
        panel->normalizedBrushSize = c.slider;
        panel->scrollView->setZoomScale(c.zoom);
        // The end-of-zoom callback is called directly, after the slider value is stored, so brush
        // and lasso border are read in the state a finished pinch leaves. The lasso border is 20
        // points on screen, which is 10 picture pixels at zoom 2.
        panel->scrollViewDidEndZooming(*panel->scrollView, panel->canvasView.get(), c.zoom);
        EXPECT_NEAR(*canvas().brushSizeInPixel, c.pixels, 1e-4) << c.slider << " at " << c.zoom;
        EXPECT_NEAR(canvas().lassoBorderWidth(), 20 * (1.0 / c.zoom), 1e-5);
    }
    panel->setBrushSize(0.5f);
    EXPECT_NEAR(*canvas().brushSizeInPixel, 33.5f, 1e-4);  // still at zoom 1
    // No setBrushSize call follows, so fitting has to recompute the brush by itself: zoom goes
    // from 1 to 2 and the pixel size halves.
    panel->fitToScreen();
    EXPECT_NEAR(*canvas().brushSizeInPixel, 16.75f, 1e-4);
    EXPECT_EQ(screen->events.back(), "fit:off");
}

TEST_F(CanvasTest, PinchTellsTheScreenAboutTheBadgeAndFitButton) {
    screen->events.clear();
    TouchSynthesis(root).pinchAndRotate({200, 300}, 60, 120, 0, 0);
    RunLoop::main().runUntilIdle();
    // An assertion rather than an expectation, since the indexed reads below need these entries to
    // exist.
    ASSERT_GE(screen->events.size(), 3u);
    EXPECT_EQ(screen->events[0], "fit:on");
    EXPECT_EQ(screen->events[1], "zoomLabel:on");
    EXPECT_EQ(screen->events.back(), "zoomLabel:off");
    EXPECT_GT(panel->scrollView->zoomScale(), 2.0);
}

TEST_F(CanvasTest, LoupeStartsAwayFromTheTouchAndHidesAtTheEnd) {
    MagnifyingView& loupe = *panel->magnifyingView;
    EXPECT_TRUE(loupe.isHidden());
    TouchSynthesis fingers(root);
    fingers.down({onScreen({100, 50})});
    for (int i = 1; i <= 4; ++i) fingers.move({onScreen({100.0 + 5 * i, 50})});
    EXPECT_FALSE(loupe.isHidden());
    // The home place is 12 points from the left and 50 from the top, 96 points square. The touch
    // ends at root point (240, 300), well clear of it.
    EXPECT_EQ(loupe.frame(), (CGRect{12, 50, 96, 96}));
    fingers.up();
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(loupe.isHidden());

    // A stroke whose previous event ended inside the home square starts top right.
    panel->currentTouchLocation = {20, 60};
    // The location (20, 60) lies inside the home square, which spans 12 to 108 across and 50 to
    // 146 down, so the right corner is chosen, again 12 points from the edge.
    panel->placeMagnifier();
    EXPECT_EQ(loupe.frame(), (CGRect{400 - 108, 50, 96, 96}));
    // A finger entering the loupe sends it back to the other corner.
    panel->currentTouchLocation = {350, 80};
    panel->avoidMagnifier();
    EXPECT_EQ(loupe.frame(), (CGRect{12, 50, 96, 96}));
}

TEST_F(CanvasTest, LoupeShowsTheSquareAroundTheTouch) {
    MagnifyingView& loupe = *panel->magnifyingView;
    loupe.drawMagnified(canvas().finalViewTexture, 500, 400, 1.0f / 1000, 1.0f / 800, 50);
    // The half side of 50 pixels is widened by 1.42, giving 71 pixels: 71 / 1000 = 0.071 across
    // and 71 / 800 = 0.08875 down, around the centre (0.5, 0.5). The pairs with the larger y come
    // first.
    const std::vector<float> expected{0.429f, 0.58875f, 0.571f, 0.58875f, 0.429f, 0.41125f, 0.571f, 0.41125f};
    ASSERT_EQ(loupe.textureCoordinate.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(loupe.textureCoordinate[i], expected[i], 1e-6) << i;

    // In lasso mode the loupe is ten lasso widths wide.
    panel->setLassoMode(true);
    panel->drawMagnifier(canvas().finalViewTexture, 100, 50, 1.0f / 200, 1.0f / 100);
    // The lasso border is 10 pixels at zoom 2, so the half side becomes 100. The span of 1.42 is
    // wider than the texture, and the coordinates run from -0.21 to 1.21.
    EXPECT_NEAR(loupe.textureCoordinate[2] - loupe.textureCoordinate[0], 2 * 1.42 * 100 / 200, 1e-5);
    EXPECT_FALSE(loupe.isHidden());
}

TEST_F(CanvasTest, TwoFingersPanAZoomedPictureWithoutMarkingIt) {
    panel->scrollView->setZoomScale(8);  // 1600 x 800 on screen in a 400 x 600 panel
    // The offset can range from 0 to 1200 across and 0 to 200 down, so the pan to (720, 160) meets
    // no edge that would shorten it.
    panel->scrollView->setContentOffset({600, 100});
    const CGPoint start = panel->scrollView->contentOffset();
    TouchSynthesis fingers(root);
    const CGPoint from{200, 300};
    // The fingers stay 60 points apart in every move, so the gesture carries translation only and
    // the zoom has to remain 8.
    fingers.down({{from.x - 30, from.y}, {from.x + 30, from.y}});
    // The midpoint travels 12 points before the pinch begins, then 120 left and 60 up with it.
    const CGPoint began{from.x - 12, from.y};
    fingers.move({{began.x - 30, began.y}, {began.x + 30, began.y}});
    for (int step = 1; step <= 10; ++step) {
        const CGPoint mid{began.x - 12.0 * step, began.y - 6.0 * step};
        fingers.move({{mid.x - 30, mid.y}, {mid.x + 30, mid.y}});
    }
    fingers.up();
    RunLoop::main().runUntilIdle();
    EXPECT_DOUBLE_EQ(panel->scrollView->zoomScale(), 8);
    // The offset grows as the fingers move left and up. The 12 points travelled before the pinch
    // began are not part of the pan.
    EXPECT_NEAR(panel->scrollView->contentOffset().x, start.x + 120, 0.5);
    EXPECT_NEAR(panel->scrollView->contentOffset().y, start.y + 60, 0.5);
    EXPECT_EQ(markedCount(exportedMask()), 0) << "two fingers never paint";
    EXPECT_EQ(screen->count("strokeDidEnd"), 0);
}
