// The painting canvas and its Metal view with a screen of the test's own: what every painting
// screen gets from them without linking any screen's library (the loupe comes through hooks).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Src/Rendering/MTKPaintingView.h"
#include "Src/Rendering/MaskDrawer.h"
#include "Src/Rendering/PaintingCanvasView.h"
#include "Src/Rendering/RenderingResources.h"
#include "tests/Rendering/RenderingTestSupport.h"
#include "tests/Support/TouchSynthesis.h"

namespace {

// What the loupe hooks were asked, in order.
std::vector<std::string> loupeCalls;
CGPoint lastTouch;
// The size given to the latest show call, which the pan test compares with the brush size.
float lastSize = 0;

// Builds hooks that only append to loupeCalls and never use the MagnifyingView reference they
// receive. That matters because TestCanvas passes a pointer that leads to no real object.
LoupeHooks recordingLoupe() {
    LoupeHooks hooks;
    hooks.place = [](MagnifyingView&, CGRect, CGFloat, CGPoint touch) {
        loupeCalls.push_back("place");
        lastTouch = touch;
    };
    hooks.avoid = [](const std::shared_ptr<MagnifyingView>&, CGRect, CGFloat, CGPoint) {
        loupeCalls.push_back("avoid");
    };
    hooks.hide = [](MagnifyingView&) { loupeCalls.push_back("hide"); };
    hooks.show = [](MagnifyingView&, const std::shared_ptr<MTLTexture>& texture, double, double, float, float,
                    float size) {
        // A null texture is recorded under another name, so comparing the whole call list also
        // proves that a texture was there at each move.
        loupeCalls.push_back(texture ? "show" : "show without texture");
        lastSize = size;
    };
    return hooks;
}

// A mask brush: stamps the mask along each segment and shows the loupe while the finger moves.
class MaskBrushView : public MTKPaintingView {
public:
    MaskBrushView(const CGRect& frame, std::shared_ptr<MTLDevice> device)
        : MTKPaintingView(frame, std::move(device), "MaskBrushView") {
        drawingMode_ = OperationType::quick;
    }
    // Reads the size of image, so the picture must be set on the view before this runs. The mask
    // drawer and the final texture take the same size, which lets a point in picture pixels
    // address both.
    void setupCanvas() override {
        const CGSize size = image->size();
        imageTexture = RenderingResources::makeTexture(image);
        finalViewTexture = RenderingResources::makeEmptyTexture(size.width, size.height);
        maskDrawer = std::make_shared<MaskDrawer>(false, size.width, size.height);
    }
    void handlePan(UIGestureRecognizer& gesture) {
        const CGPoint point = gesture.location(this);
        auto loupe = customDelegate.lock();
        switch (gesture.state()) {
            case UIGestureRecognizerState::began:
                // advanceStroke begins each segment at lastDrawPoint. Without the reset, a new
                // stroke would be joined by a line to the end of the one before.
                lastDrawPoint.reset();
                if (loupe) loupe->placeMagnifier();
                break;
            case UIGestureRecognizerState::changed:
                // The brush size is an optional that is dereferenced here, so updateBrushSize must
                // have run before the first move. The segment is kept so that the test can count
                // the moves that were handled.
                segments.push_back(advanceStroke(point, *brushSizeInPixel));
                stampMask(*maskDrawer, segments.back(), *brushSizeInPixel);
                magnify(finalViewTexture, point);
                break;
            // Takes every state other than began and changed, so a cancelled or failed gesture
            // hides the loupe just as an ended one does.
            default:
                if (loupe) loupe->hideMagnifier();
                break;
        }
    }
    std::vector<StrokeSegment> segments;
};

class TestCanvas : public PaintingCanvasView {
public:
    explicit TestCanvas(const CGRect& frame)
        : PaintingCanvasView(frame, "TestCanvas", {12, 12, 96, 96}, recordingLoupe()) {}

    std::shared_ptr<MaskBrushView> drawingView;
    int builds = 0;

    void setupDrawingView() override {
        drawingView = makeDrawingView<MaskBrushView>(RenderingResources::shared().device);
        canvasView->addSubview(drawingView);
    }
    // The hooks stand in for the loupe and never touch it: any view marks it as made.
    void setupMagnifier() override {
        loupeStandIn = std::make_shared<UIView>();
        // The aliasing constructor shares ownership with the plain view but stores the address 1.
        // The pointer tests as non-null, and the hooks get called, but it must never be
        // dereferenced.
        magnifyingView = std::shared_ptr<MagnifyingView>(loupeStandIn, reinterpret_cast<MagnifyingView*>(1));
    }
    // The drawing view reads the gesture in its own coordinates, while the stored touch location
    // is in the canvas's coordinates.
    void handleTouchWithGesture(UIGestureRecognizer& gesture) override {
        drawingView->handlePan(gesture);
        currentTouchLocation = gesture.location(this);
    }
    // Scales the brush to the picture's shorter side, then by the zoom. For the 200 x 100 picture
    // at slider 0.5 this is 0.2 of 100, or 20, and brushScale at zoom 2 brings it to 10, so the
    // brush keeps its size on screen.
    void updateBrushSize(float zoom) override {
        drawingView->brushSizeInPixel = forPicture(normalizedBrushSize, 0.1f, 0.3f, shorterSide()) * brushScale(zoom);
    }
    // Content is centred again on every zoom change. A line is logged only when capZoom returns
    // false; at scale 12 with a fit of 2 the relative zoom is 6, logged as 600.0.
    void scrollViewDidZoom(UIScrollView&) override {
        centerContent();
        if (!capZoom(relativeZoom())) logZoom(relativeZoom());
    }

protected:
    // Returns false while there is no picture, which leaves the canvas uninitialized so that a
    // later layout can try again. The order matters: the drawing view is added to canvasView, and
    // the scroll view must exist before its bounds are read. The counter also goes up for attempts
    // that stop early.
    bool buildCanvas() override {
        ++builds;
        if (!image) return false;
        setupCanvasView();
        setupDrawingView();
        setupScrollView();
        addPaintingPan();
        setupMagnifier();
        // setZoomLimits hands back the fitted zoom, the smaller of 400 / 200 and 600 / 100 for the
        // test picture, so the canvas opens at 2.
        scrollView->setZoomScale(setZoomLimits(scrollView->bounds().size.width, scrollView->bounds().size.height));
        return settleCanvas();
    }
    std::optional<float> magnifiedSize() override { return drawingView->brushSizeInPixel; }

private:
    std::shared_ptr<UIView> loupeStandIn;
};

class PaintingCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With the manual clock, time on the main loop does not depend on how fast the machine
        // runs.
        RunLoop::main().useManualClock(true);
        Log::setObserver([this](const std::string& line) { console.push_back(line); });
        // The call list is a global and outlives each fixture, so it has to be emptied for every
        // test.
        loupeCalls.clear();
        root = std::make_shared<UIView>(CGRect{0, 0, 400, 600});
        canvas = std::make_shared<TestCanvas>(CGRect{0, 0, 400, 600});
        root->addSubview(canvas);
    }
    // The observer captures this fixture, so it must be removed before the fixture is destroyed.
    void TearDown() override { Log::setObserver({}); }

    // 200 x 100: fitted at zoom 2 into 400 x 600, 200 points left above and below.
    void build() {
        canvas->image = rendertest::solidImage(200, 100, {200, 90, 60, 255});
        // The canvas may have been laid out already without a picture. Marking it again makes
        // layoutIfNeeded run another pass, and that pass builds it.
        canvas->setNeedsLayout();
        root->layoutIfNeeded();
        RunLoop::main().runUntilIdle();
    }
    // Turns a picture point into a root view point for synthesized touches. At zoom 2 with a top
    // inset of 200, (40, 50) becomes (80, 300).
    CGPoint onScreen(CGPoint p) { return canvas->drawingView->convertTo(p, root.get()); }

    std::shared_ptr<UIView> root;
    std::shared_ptr<TestCanvas> canvas;
    std::vector<std::string> console;
};

TEST_F(PaintingCanvasTest, WaitsForAPictureThenFitsCentresAndCapsTheZoom) {
    root->layoutIfNeeded();
    EXPECT_FALSE(canvas->isInitialized);
    EXPECT_EQ(canvas->drawingView, nullptr);
    build();
    ASSERT_TRUE(canvas->isInitialized);
    // Failed attempts are counted too, so the number is saved after the build and compared, not
    // expected to be 1.
    const int builds = canvas->builds;
    canvas->setNeedsLayout();
    root->layoutIfNeeded();
    EXPECT_EQ(canvas->builds, builds) << "built once";

    UIScrollView& scroll = *canvas->scrollView;
    EXPECT_DOUBLE_EQ(scroll.zoomScale(), 2);
    EXPECT_DOUBLE_EQ(scroll.minimumZoomScale, 1);
    EXPECT_DOUBLE_EQ(scroll.maximumZoomScale, 20);
    EXPECT_DOUBLE_EQ(scroll.contentInset().top, 200);
    EXPECT_DOUBLE_EQ(scroll.contentInset().left, 0);
    EXPECT_EQ(canvas->drawingView->image, canvas->image);
    EXPECT_EQ(canvas->drawingView->customDelegate.lock(), canvas);
    // Brush from the shorter side at slider 0.5 (20 pixels), halved at the fitted zoom.
    EXPECT_FLOAT_EQ(*canvas->drawingView->brushSizeInPixel, 10);

    // The scroll view's own maximum would allow 20, so the stop at 12 comes from the cap applied
    // in scrollViewDidZoom.
    scroll.setZoomScale(20);
    EXPECT_DOUBLE_EQ(scroll.zoomScale(), 12) << "six times the fit";
    EXPECT_EQ(console.back(), "Zoom: 600.0");
}

TEST_F(PaintingCanvasTest, APanStampsTheMaskAndDrivesTheLoupeOncePerMove) {
    build();
    TouchSynthesis(root).drag(onScreen({40, 50}), onScreen({160, 50}), 4);
    RunLoop::main().runUntilIdle();

    ASSERT_FALSE(loupeCalls.empty());
    EXPECT_EQ(loupeCalls.front(), "place");
    EXPECT_EQ(loupeCalls.back(), "hide");
    // The expected list is built from the segments the view handled, not from the 4 drag steps, so
    // the test does not depend on how many steps the recognizer reports as changes.
    const std::size_t moves = canvas->drawingView->segments.size();
    ASSERT_GT(moves, 0u);
    std::vector<std::string> expected{"place"};
    for (std::size_t i = 0; i < moves; ++i) expected.insert(expected.end(), {"avoid", "show"});
    expected.push_back("hide");
    EXPECT_EQ(loupeCalls, expected);
    EXPECT_FLOAT_EQ(lastSize, *canvas->drawingView->brushSizeInPixel);

    // Marked along the stroke, not beside it.
    const MTLTexture& mask = *canvas->drawingView->maskDrawer->getMaskTexture();
    // (100, 50) is the middle of the stroke from x 40 to 160. (100, 90) lies 40 pixels below it,
    // far beyond a brush of 10.
    EXPECT_GT(rendertest::pixel(mask, 100, 50)[0], 127);
    EXPECT_LT(rendertest::pixel(mask, 100, 90)[0], 128);
}

// The count is the longer axis distance divided by a fifth of the brush size, held between 25 and
// 50, and the step is the distance divided by that count. For 48 pixels and brush 8 that is 48 /
// 1.6 = 30 stamps. For 400 pixels it would be 250, so the cap gives 50 stamps 8 pixels apart.
TEST(MTKPaintingViewStroke, StepsEachSegmentIntoTwentyFiveToFiftyStamps) {
    struct Case {
        CGPoint to;
        float size;
        int count;
        double stepX, stepY;
    };
    // From (10, 10).
    const Case cases[] = {
        {{10, 10}, 8, 25, 0, 0},      // no distance: the least
        {{50, 10}, 8, 25, 1.6, 0},    // 40 pixels = 25 fifths of a brush
        {{10, 58}, 8, 30, 0, 1.6},    // the longer axis counts
        {{410, 10}, 8, 50, 8, 0},     // capped
        {{-90, 110}, 20, 25, -4, 4},  // diagonal, either sign
    };
    for (const Case& c : cases) {
        // The subclass passes calls through to advanceStroke. Its setupCanvas does nothing, so the
        // view needs no picture or textures.
        struct Probe : MTKPaintingView {
            Probe() : MTKPaintingView({0, 0, 500, 500}, RenderingResources::shared().device, "Probe") {}
            void setupCanvas() override {}
            StrokeSegment step(const CGPoint& p, float size) { return advanceStroke(p, size); }
        } view;
        // Presetting the point makes each case a continued stroke with a known start.
        view.lastDrawPoint = CGPoint{10, 10};
        const auto segment = view.step(c.to, c.size);
        SCOPED_TRACE(testing::Message() << "to (" << c.to.x << ", " << c.to.y << ")");
        EXPECT_EQ(segment.count, c.count);
        EXPECT_DOUBLE_EQ(segment.stepX, c.stepX);
        EXPECT_DOUBLE_EQ(segment.stepY, c.stepY);
        EXPECT_DOUBLE_EQ(segment.from.x, 10);
        ASSERT_TRUE(view.lastDrawPoint);
        EXPECT_DOUBLE_EQ(view.lastDrawPoint->x, c.to.x) << "the end is where the next segment starts";
    }
}

}  // namespace
