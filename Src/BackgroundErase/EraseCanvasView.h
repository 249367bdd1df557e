#pragma once
// The zoomable canvas of the refine screen: builds the erase canvas at the picture's size
// with a hidden preview over it inside a scroll view (half the fitted zoom up to six times
// it), keeps the content centred, turns the screen's normalised brush size and offset into
// picture pixels for the current zoom, hands one-finger pans to the canvas and drives the loupe.

#include <memory>

#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIView.h"
#include "Src/BackgroundErase/MTKEraseView.h"
#include "Src/ObjectRemoval/DrawingViewDelegate.h"
#include "Src/ObjectRemoval/MagnifyingView.h"

class UIImageView;

class EraseCanvasView : public UIView, public UIScrollViewDelegate, public DrawingViewDelegate {
public:
    EraseCanvasView() : EraseCanvasView(CGRect{}) {}
    explicit EraseCanvasView(const CGRect& frame);

    UIImageRef image;
    UIImageRef maskImage;
    UIImageRef previewImage;
    static constexpr float minZoomScaleFactor = 2;
    static constexpr float maxZoomScaleFactor = 20;
    static constexpr float brushMinScale = 0.07f;
    static constexpr float brushMaxScale = 0.6f;
    static constexpr float offsetMinDistance = 0;
    static constexpr float offsetMaxDistance = 1;
    float normalizedBrushSize = 0.5f;
    float normalizedOffsetDistance = 0.5f;
    bool isInitialized = false;
    std::shared_ptr<UIView> canvasView;
    std::shared_ptr<UIScrollView> scrollView;
    std::shared_ptr<UIImageView> previewView;
    std::shared_ptr<MTKEraseView> drawingView;
    std::shared_ptr<MagnifyingView> magnifyingView;
    CGRect topMagnifierFrame{10, 10, 108, 108};
    CGPoint currentTouchLocation{0, 0};

    void layoutSubviews() override;

    // False (nothing built) without a picture or while the container has no area yet.
    virtual bool setupCanvas();
    virtual void setupScrollView();
    virtual void setupPanGesture();
    virtual void setupDrawingView();
    virtual void setupPreviewView();
    virtual void setupMagnifier();
    virtual void setupCanvasView();
    virtual void handleTouchWithGesture(UIGestureRecognizer& gesture);
    virtual void setBrushSize(float normalizedSize);
    virtual void setOffsetDistance(float normalizedOffset);
    virtual float mapRange(float a, float b, float c, float d, float value);
    virtual float brushSizeForImage(float normalizedSize);
    virtual float offsetDistanceForImage(float normalizedOffset);
    virtual void updateBrushSize(float zoomScale);

    void zoomToFit(CGFloat width, CGFloat height);
    void centerContent();
    void handleZoom();

    // UIScrollViewDelegate
    std::shared_ptr<UIView> viewForZooming(UIScrollView& scrollView) override;
    void scrollViewWillBeginZooming(UIScrollView& scrollView, UIView* view) override;
    void scrollViewDidZoom(UIScrollView& scrollView) override;
    void scrollViewDidEndZooming(UIScrollView& scrollView, UIView* view, CGFloat scale) override;

    // DrawingViewDelegate
    void drawMagnifier(const std::shared_ptr<MTLTexture>& texture, double x, double y, float widthScale,
                       float heightScale) override;
    void hideMagnifier() override;
    void placeMagnifier() override;
    void avoidMagnifier() override;

private:
    std::shared_ptr<EraseCanvasView> self();
    CGFloat fitScale() const;
};
