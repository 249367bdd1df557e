#pragma once
// The zoomable container of the object-removal canvas: builds the canvas at the picture's
// size inside a scroll view, keeps the brush the same size on screen at every zoom, hands
// one-finger pans, taps and long presses to the canvas, drives the loupe and reports zoom
// and stroke ends to the screen.

#include <memory>

#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIView.h"
#include "Src/ObjectRemoval/CloneStampModel.h"
#include "Src/ObjectRemoval/DrawingViewDelegate.h"
#include "Src/ObjectRemoval/MTKDrawingView.h"
#include "Src/ObjectRemoval/MagnifyingView.h"
#include "Src/ObjectRemoval/ModelType.h"

class CanvasPanelViewDelegate {
public:
    virtual ~CanvasPanelViewDelegate() = default;
    virtual void strokeDidEnd() = 0;
    virtual void setFitButtonActive(bool active) = 0;
    // Zoom relative to the fitted size, times 100.
    virtual void zoomDidChange(float percent) = 0;
    virtual void setZoomLabelVisible(bool visible) = 0;
    virtual void showCloneTypePicker(CloneStampModel::CloneStampType type, const CGRect& rect) = 0;
    virtual void dismissMirrorAndHints() = 0;
    virtual void dismissHints() = 0;
};

class CanvasPanelView : public UIView,
                        public UIScrollViewDelegate,
                        public DrawingViewDelegate,
                        public LoadModelTypeDelegate {
public:
    CanvasPanelView() : CanvasPanelView(CGRect{}) {}
    explicit CanvasPanelView(const CGRect& frame);

    std::weak_ptr<UIView> canvasPanelCoordinateSpace;
    static constexpr float minZoomScaleFactor = 2.0f;
    static constexpr float maxZoomScaleFactor = 20.0f;
    static constexpr float minScale = 0.07f;
    static constexpr float maxScale = 0.6f;
    float normalizedBrushSize = 0.5f;
    bool isInitialized = false;
    std::shared_ptr<UIView> canvasView;
    std::shared_ptr<UIScrollView> scrollView;
    std::shared_ptr<MTKDrawingView> drawingView;
    std::shared_ptr<MagnifyingView> magnifyingView;
    CGRect topMagnifierFrame{12, 50, 96, 96};
    CGPoint currentTouchLocation{0, 0};
    std::weak_ptr<CanvasPanelViewDelegate> containerViewDelegate;
    UIImageRef image;

    void layoutSubviews() override;

    virtual bool setupPanel();
    virtual void setupScrollView();
    virtual void setupGestures();
    virtual void setupDrawingView();
    virtual void setupMagnifier();
    virtual void setupCanvasView();
    virtual void handleLongTapWithGesture(UIGestureRecognizer& gesture);
    virtual void handleTapScrollWithGesture(UIGestureRecognizer& gesture);
    virtual void handleTapWithGesture(UIGestureRecognizer& gesture);
    virtual void handleTouchWithGesture(UIGestureRecognizer& gesture);
    virtual void fitToScreen();
    virtual void setBrushSize(float normalizedSize);
    virtual float mapRange(float a, float b, float c, float d, float value);
    virtual float brushSizeForImage(float normalizedSize);
    virtual void updateBrushSize(float zoomScale);
    virtual void restoreImageAndMask(const UIImageRef& picture, const UIImageRef& mask);
    virtual void setLassoMode(bool isLasso);

    void fitImage(bool animated, CGFloat availableWidth, CGFloat availableHeight);
    void centerContent();
    void handleZoom();
    void setCloneStampType(ModelType type);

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

    // LoadModelTypeDelegate
    void showCloneTypePicker(CloneStampModel::CloneStampType type, const CGRect& rect) override;
    void dismissMirrorAndHints() override;
    CGFloat zoomScale() override;

private:
    std::shared_ptr<CanvasPanelView> self();
    CGFloat fitScale() const;
};
