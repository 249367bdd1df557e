/*
 * Sits between the base canvas, the drawing view and the screen. Building starts at buildCanvas,
 * which runs setupPanel. After that the panel drives the drawing view directly, and the drawing
 * view calls back through LoadModelTypeDelegate for the type picker, for dismissing the mirror
 * view and hints, and for the zoom scale. The first two are passed on to CanvasPanelViewDelegate.
 */
#pragma once
// The zoomable container of the object-removal canvas: the painting canvas with the mask and
// clone-stamp canvas, the brush sized from the picture's shorter side, taps and long presses
// for the clone-stamp marker, and zoom and stroke ends reported to the screen.

#include <memory>

#include "Platform/UIKit/UIImage.h"
#include "Src/ObjectRemoval/CloneStampModel.h"
#include "Src/ObjectRemoval/MTKDrawingView.h"
#include "Src/ObjectRemoval/MagnifyingView.h"
#include "Src/ObjectRemoval/ModelType.h"
#include "Src/Rendering/PaintingCanvasView.h"

// What the panel asks of its screen. The panel holds it weakly, so a call is dropped once the
// screen is gone, except dismissMirrorAndHints, where a missing screen is a fatal error.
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

// Has to be owned by a shared pointer, because set-up hands out pointers to the panel through
// self().
class CanvasPanelView : public PaintingCanvasView, public LoadModelTypeDelegate {
public:
    CanvasPanelView() : CanvasPanelView(CGRect{}) {}
    explicit CanvasPanelView(const CGRect& frame);

    // Handed to the drawing view once during set-up, so it has to be assigned before setupPanel
    // runs.
    std::weak_ptr<UIView> canvasPanelCoordinateSpace;
    static constexpr float minScale = 0.07f;
    static constexpr float maxScale = 0.6f;
    // Null until setupDrawingView has run. The setters and gesture handlers test it, so painting
    // calls made earlier have no effect.
    std::shared_ptr<MTKDrawingView> drawingView;
    std::weak_ptr<CanvasPanelViewDelegate> containerViewDelegate;

    virtual bool setupPanel();
    virtual void setupGestures();
    void setupDrawingView() override;
    void setupMagnifier() override;
    virtual void handleLongTapWithGesture(UIGestureRecognizer& gesture);
    virtual void handleTapScrollWithGesture(UIGestureRecognizer& gesture);
    virtual void handleTapWithGesture(UIGestureRecognizer& gesture);
    void handleTouchWithGesture(UIGestureRecognizer& gesture) override;
    virtual void fitToScreen();
    virtual float brushSizeForImage(float normalizedSize);
    // Takes the scroll view's own zoom scale, not the relative zoom shown to the user.
    void updateBrushSize(float zoomScale) override;
    virtual void restoreImageAndMask(const UIImageRef& picture, const UIImageRef& mask);
    virtual void setLassoMode(bool isLasso);

    // The width and height are the space to fit into, not the picture's size; set-up and
    // fitToScreen pass the scroll view's bounds.
    void fitImage(bool animated, CGFloat availableWidth, CGFloat availableHeight);
    void handleZoom();
    void setCloneStampType(ModelType type);

    // UIScrollViewDelegate
    void scrollViewWillBeginZooming(UIScrollView& scrollView, UIView* view) override;
    void scrollViewDidZoom(UIScrollView& scrollView) override;
    void scrollViewDidEndZooming(UIScrollView& scrollView, UIView* view, CGFloat scale) override;

    // LoadModelTypeDelegate
    void showCloneTypePicker(CloneStampModel::CloneStampType type, const CGRect& rect) override;
    void dismissMirrorAndHints() override;
    CGFloat zoomScale() override;

protected:
    bool buildCanvas() override { return setupPanel(); }
    std::optional<float> magnifiedSize() override;

private:
    std::shared_ptr<CanvasPanelView> self();
};
