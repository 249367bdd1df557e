#pragma once
// The zoomable canvas of the refine screen: the painting canvas with the erase canvas and a
// hidden preview over it. It turns the screen's normalised brush size and offset into picture
// pixels for the current zoom (both from the picture's longer side) and logs the zoom.

#include <memory>

#include "Platform/UIKit/UIImage.h"
#include "Src/BackgroundErase/MTKEraseView.h"
#include "Src/ObjectRemoval/MagnifyingView.h"
#include "Src/Rendering/PaintingCanvasView.h"

class UIImageView;

class EraseCanvasView : public PaintingCanvasView {
public:
    EraseCanvasView() : EraseCanvasView(CGRect{}) {}
    explicit EraseCanvasView(const CGRect& frame);

    UIImageRef maskImage;
    UIImageRef previewImage;
    static constexpr float brushMinScale = 0.07f;
    static constexpr float brushMaxScale = 0.6f;
    static constexpr float offsetMinDistance = 0;
    static constexpr float offsetMaxDistance = 1;
    float normalizedOffsetDistance = 0.5f;
    std::shared_ptr<UIImageView> previewView;
    std::shared_ptr<MTKEraseView> drawingView;

    // False (nothing built) without a picture or while the container has no area yet.
    virtual bool setupCanvas();
    virtual void setupPanGesture();
    void setupDrawingView() override;
    virtual void setupPreviewView();
    void setupMagnifier() override;
    void handleTouchWithGesture(UIGestureRecognizer& gesture) override;
    virtual void setOffsetDistance(float normalizedOffset);
    virtual float brushSizeForImage(float normalizedSize);
    virtual float offsetDistanceForImage(float normalizedOffset);
    void updateBrushSize(float zoomScale) override;

    void zoomToFit(CGFloat width, CGFloat height);
    void handleZoom();

    // UIScrollViewDelegate
    void scrollViewWillBeginZooming(UIScrollView& scrollView, UIView* view) override;
    void scrollViewDidZoom(UIScrollView& scrollView) override;
    void scrollViewDidEndZooming(UIScrollView& scrollView, UIView* view, CGFloat scale) override;

protected:
    bool buildCanvas() override { return setupCanvas(); }
    std::optional<float> magnifiedSize() override;
};
