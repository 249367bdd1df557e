// The Metal canvas base, the zoom container base and the Metal view they build on.

#include <gtest/gtest.h>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/MetalKit/MTKView.h"
#include "RenderingTestSupport.h"
#include "Src/Rendering/BasicDrawer.h"
#include "Src/Rendering/BasicRenderingCanvas.h"
#include "Src/Rendering/CanvasContainerView.h"

using namespace rendertest;

namespace {

struct CountingCanvas : BasicRenderingCanvas {
    using BasicRenderingCanvas::BasicRenderingCanvas;
    int draws = 0;
    void draw() override { ++draws; }
};

// Counts the requests for a compare picture and passes them on to the base, so the container
// behaves as usual.
struct CountingContainer : CanvasContainerView {
    using CanvasContainerView::CanvasContainerView;
    int compareImageAsks = 0;
    UIImageRef compareImage() override {
        ++compareImageAsks;
        return CanvasContainerView::compareImage();
    }
};

// The view is marked first because layoutIfNeeded does nothing when no layout is pending; this
// makes every call a real layout pass.
void layOut(UIView& view) {
    view.setNeedsLayout();
    view.layoutIfNeeded();
}

// A 390 by 700 view that has been laid out once. The canvas size is set before that pass, so the
// first fit already uses it.
std::shared_ptr<CountingContainer> container(CGSize canvas) {
    auto view = std::make_shared<CountingContainer>(CGRect(0, 0, 390, 700));
    view->canvasSize = canvas;
    layOut(*view);
    return view;
}

}  // namespace

TEST(CanvasContainerView, FitsAndCentresTheCanvas) {
    auto view = container({2048, 1536});
    ASSERT_TRUE(view->isUIInitialized);
    // The tighter side decides the zoom: 390 / 2048 is about 0.19, while 700 / 1536 is about 0.46.
    // The canvas is then 1536 * 390 / 2048 = 292.5 high, and the remaining 407.5 is split into two
    // insets of 203.75.
    EXPECT_NEAR(view->scrollView->zoomScale(), 390.0 / 2048, 1e-9);
    EXPECT_NEAR(view->containerView->frame().size.height, 292.5, 1e-6);
    const UIEdgeInsets inset = view->scrollView->contentInset();
    EXPECT_NEAR(inset.top, 203.75, 1e-6);
    EXPECT_NEAR(inset.bottom, 203.75, 1e-6);
    EXPECT_EQ(inset.left, 0);
    EXPECT_EQ(view->scrollView->maximumZoomScale, 6.0);
}

TEST(CanvasContainerView, MaximumZoomNeedsNoInsetAndLayoutRefits) {
    auto view = container({2048, 1536});
    view->scrollView->setZoomScale(6);
    // At zoom 6 the content measures 2048 * 6 by 1536 * 6, larger than the view both ways, so
    // there is no spare room to centre in. The next layout drops this zoom and fits the canvas
    // again.
    EXPECT_NEAR(view->containerView->frame().size.width, 12288, 1e-6);
    EXPECT_NEAR(view->containerView->frame().size.height, 9216, 1e-6);
    EXPECT_EQ(view->scrollView->contentInset().top, 0);
    EXPECT_EQ(view->scrollView->contentInset().left, 0);
    layOut(*view);
    EXPECT_NEAR(view->scrollView->zoomScale(), 390.0 / 2048, 1e-9);
}

TEST(CanvasContainerView, ContentOfTheViewsSizeGetsNoInsets) {
    auto view = container({390, 700});
    EXPECT_EQ(view->scrollView->zoomScale(), 1);
    EXPECT_EQ(view->scrollView->contentInset().top, 0);
    EXPECT_EQ(view->scrollView->contentInset().left, 0);
}

TEST(CanvasContainerView, CompareViewIsMadeOnceEvenWhenHidden) {
    auto view = container({200, 100});
    // Even a request to hide creates the compare view. Showing it later reuses that view, so the
    // picture is asked for once, and touches are off only while it is visible.
    view->showCompareImage(false);
    auto compare = view->compareImageView.lock();
    ASSERT_NE(compare, nullptr);
    EXPECT_TRUE(compare->isHidden());
    EXPECT_TRUE(view->isUserInteractionEnabled());
    view->showCompareImage(true);
    EXPECT_FALSE(compare->isHidden());
    EXPECT_FALSE(view->isUserInteractionEnabled());
    EXPECT_EQ(view->compareImageAsks, 1);
    const auto oldContent = view->containerView;
    view->isUIInitialized = false;  // a rebuild makes a new content view without the compare view
    layOut(*view);
    EXPECT_NE(view->containerView, oldContent);
    EXPECT_TRUE(view->containerView->subviews().empty());
    // A single subview remains, so the rebuild replaces the old hierarchy and does not stack a
    // second one on it.
    EXPECT_EQ(view->subviews().size(), 1u);
}

TEST(BasicRenderingCanvas, DrawsOnceAfterTheFirstLayout) {
    auto canvas = std::make_shared<CountingCanvas>(CGRect(0, 0, 64, 48));
    // There is no drawable before the first layout.
    EXPECT_EQ(canvas->nextDrawable(), nullptr);
    EXPECT_FALSE(canvas->drawingLayer->framebufferOnly);
    EXPECT_EQ(canvas->drawingLayer->device, RenderingResources::shared().device);
    layOut(*canvas);
    // The second pass must not draw again; the count below stays at one.
    layOut(*canvas);
    EXPECT_EQ(canvas->draws, 1);
    auto drawable = canvas->nextDrawable();
    ASSERT_NE(drawable, nullptr);
    EXPECT_EQ(drawable->texture()->width(), 64u);
    // Without a command buffer the drawer commits by itself, which presents the drawable and gives
    // the layer its contents.
    BasicDrawer().draw(solidTexture(4, 4, {255, 0, 0, 255}), drawable->texture(), drawable);
    ASSERT_NE(canvas->layer()->contents(), nullptr);
    EXPECT_EQ(canvas->layer()->contents()->row(10)[0], 255);  // red, in the picture's R, G, B, A
}

namespace {

struct FrameCounter : MTKViewDelegate {
    int frames = 0;
    void drawInMTKView(MTKView& view) override {
        ++frames;
        EXPECT_EQ(view.currentDrawable(), view.currentDrawable());  // one drawable per frame
    }
};

}  // namespace

TEST(MTKView, DrawsOnDisplayLinkTicksUnlessPaused) {
    // With the manual clock, time moves only through advance, so the frame counts do not depend on
    // the machine's speed.
    RunLoop::main().useManualClock(true);
    auto counter = std::make_shared<FrameCounter>();
    {
        auto view = std::make_shared<MTKView>(CGRect(0, 0, 32, 32), RenderingResources::shared().device);
        view->delegate = counter;
        RunLoop::main().advance(0.1);
        const int running = counter->frames;
        // At 60 ticks a second, 0.1 s holds about six frames; five allows for a tick falling on
        // the boundary.
        EXPECT_GE(running, 5);
        view->isPaused = true;
        RunLoop::main().advance(0.1);
        EXPECT_EQ(counter->frames, running);
    }
    const int before = counter->frames;
    RunLoop::main().advance(0.1);  // the view is gone and its link with it
    EXPECT_EQ(counter->frames, before);
    // The main run loop is shared with other tests, so its real clock must come back. Only EXPECT
    // checks are used above, and they do not return early and skip this.
    RunLoop::main().useManualClock(false);
}
