#pragma once
// The zoomable container of a painting canvas: builds the canvas at the picture's size inside a
// scroll view that only the pinch moves (half the fitted zoom up to six times it), keeps it
// centred, maps a normalised brush size to picture pixels, hands one-finger pans to the screen's
// drawing view and drives the loupe. Each screen's canvas adds its drawing view, its gestures
// and what it tells its screen.

#include <memory>
#include <optional>

#include "Platform/Metal/MTLDevice.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIView.h"
#include "Src/ObjectRemoval/DrawingViewDelegate.h"
#include "Src/Rendering/LoupeHooks.h"

class UIGestureRecognizer;

class PaintingCanvasView : public UIView, public UIScrollViewDelegate, public DrawingViewDelegate {
public:
    static constexpr float minZoomScaleFactor = 2;
    static constexpr float maxZoomScaleFactor = 20;

    UIImageRef image;
    float normalizedBrushSize = 0.5f;
    bool isInitialized = false;
    std::shared_ptr<UIView> canvasView;
    std::shared_ptr<UIScrollView> scrollView;
    std::shared_ptr<MagnifyingView> magnifyingView;
    CGRect topMagnifierFrame;
    CGPoint currentTouchLocation{0, 0};

    // Builds the canvas at the first layout that can: see buildCanvas.
    void layoutSubviews() override;
    virtual void setupCanvasView();
    // The screen's drawing view over the canvas, and its loupe.
    virtual void setupDrawingView() = 0;
    virtual void setupMagnifier() = 0;
    virtual void setupScrollView();
    virtual void handleTouchWithGesture(UIGestureRecognizer& gesture) = 0;
    virtual void setBrushSize(float normalizedSize);
    virtual void updateBrushSize(float zoomScale) = 0;
    virtual float mapRange(float a, float b, float c, float d, float value);
    void centerContent();

    // UIScrollViewDelegate
    std::shared_ptr<UIView> viewForZooming(UIScrollView& scrollView) override;

    // DrawingViewDelegate
    void drawMagnifier(const std::shared_ptr<MTLTexture>& texture, double x, double y, float widthScale,
                       float heightScale) override;
    void hideMagnifier() override;
    void placeMagnifier() override;
    void avoidMagnifier() override;

protected:
    // `name` is the screen's canvas as its broken invariants name it.
    PaintingCanvasView(const CGRect& frame, const char* name, CGRect home, LoupeHooks loupe);

    std::shared_ptr<PaintingCanvasView> self();
    // The screen's set-up: false while it cannot build yet, and the next layout tries again.
    virtual bool buildCanvas() = 0;
    // The screen's drawing view at the canvas's size, over the picture, driving this loupe.
    template <typename DrawingView>
    std::shared_ptr<DrawingView> makeDrawingView(const std::shared_ptr<MTLDevice>& device) {
        auto view = std::make_shared<DrawingView>(canvasView->bounds(), device);
        view->customDelegate = self();
        view->image = image;
        return view;
    }
    // Centres the fitted canvas and sizes the brush for its zoom: the canvas is built.
    bool settleCanvas();
    // A one-finger pan on the scroll view paints through handleTouchWithGesture.
    void addPaintingPan();
    // The zoom at which the picture fits the scroll view.
    CGFloat fitScale() const;
    // Sets the zoom range for a fit into the area, and returns that fitted zoom.
    CGFloat setZoomLimits(CGFloat width, CGFloat height);
    CGFloat relativeZoom() const { return scrollView->zoomScale() / fitScale(); }
    // Caps the zoom at six times the fitted one; true when it did, and the scroll view then
    // reports the capped zoom again.
    bool capZoom(CGFloat relative);
    // The zoom relative to the fitted one, in per cent, on the console.
    void logZoom(CGFloat relative);
    // Picture pixels per brush pixel of the slider's scale at this zoom: the brush stays the
    // same size on screen.
    float brushScale(float zoom) const { return static_cast<float>(fitScale()) / minZoomScaleFactor / zoom; }
    // The normalised value mapped onto [low, high], times a side of the picture.
    float forPicture(float normalized, float low, float high, CGFloat side) {
        return mapRange(0, 1, low, high, normalized) * static_cast<float>(side);
    }
    CGFloat longerSide() const;
    CGFloat shorterSide() const;
    // The loupe's square for a texture draw; none when there is nothing to magnify.
    virtual std::optional<float> magnifiedSize() = 0;

private:
    const char* name_;
    LoupeHooks loupe_;
};
