#pragma once
// The Metal canvas of the refine screen. It keeps the erase mask on the GPU (white erased,
// black kept), makes the cut-out from the picture and that mask after every brush segment,
// and shows the cut-out while erasing or the picture tinted red where erased while restoring.
// Two cursor circles mark the brush and, below it by the offset, the finger.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Platform/Foundation/Log.h"
#include "Platform/MetalKit/MTKView.h"
#include "Platform/UIKit/UIImage.h"
#include "Src/ObjectRemoval/OperationType.h"
#include "Src/Rendering/TextureRegion.h"
#include "Src/Rendering/ViewTexturePresenter.h"

class BasicDrawer;
class DrawingViewDelegate;
class ImageMaskingDrawer;
class MaskDrawer;
class OverlayDrawer;
class RenderingResources;
class UIGestureRecognizer;

class MTKEraseView : public MTKView, public MTKViewDelegate {
public:
    MTKEraseView(const CGRect& frame, std::shared_ptr<MTLDevice> device);
    ~MTKEraseView() override;

    UIImageRef image;
    UIImageRef maskImage;
    std::shared_ptr<UIView> brushCircleView;
    std::shared_ptr<UIView> offsetCircleView;
    bool initialized = false;
    RenderingResources& resources;
    std::optional<float> brushSizeInPixel;
    std::optional<float> offsetSizeInPixel;
    std::optional<float> offsetDistanceInPixel;
    std::optional<float> brushBorderSizeInPixel;
    std::optional<CGFloat> width;
    std::optional<CGFloat> height;
    std::optional<CGFloat> widthOffset;
    std::optional<CGFloat> heightOffset;
    std::optional<CGPoint> lastDrawPoint;
    std::shared_ptr<MTLTexture> imageTexture;
    std::shared_ptr<MTLTexture> finalTexture;
    std::shared_ptr<MTLTexture> finalViewTexture;
    bool isLasso = false;
    std::shared_ptr<MaskDrawer> maskDrawer;
    std::shared_ptr<ImageMaskingDrawer> imageMaskingDrawer;
    std::shared_ptr<OverlayDrawer> overlayDrawer;
    std::shared_ptr<BasicDrawer> basicDrawer;
    std::weak_ptr<DrawingViewDelegate> customDelegate;

    // draw erases, remove restores; every assignment, the same tool included, re-renders.
    std::optional<OperationType> drawingMode() const { return drawingMode_; }
    void setDrawingMode(std::optional<OperationType> mode);

    virtual void setCursorAlpha(float alpha);
    virtual void updateCursorViews();
    virtual void setupCanvas();
    virtual void updateViewMetrics();
    virtual void setLassoMode(bool isLasso);

    void layoutSubviews() override;
    // What the view shows, from the cut-out or from the picture and the mask: all of it, or
    // the region a segment changed.
    void refreshViewTexture();
    void refreshViewTexture(const TextureRegion& region);

    // Strokes, in the view's coordinates (picture pixels); the brush paints above the finger.
    void handlePan(UIGestureRecognizer& gesture);
    void beginStroke(const CGPoint& point);
    void continueStroke(const CGPoint& point);
    void endStroke(const CGPoint& point);
    void drawStrokeSegment(const CGPoint& point);
    // Stamps per segment: one per fifth of a brush diameter, at least 25 and at most 50.
    static int stampCount(double distance, float brushSize);
    // The pixels that stamps of the size from `from` to `to` can touch, within the picture.
    TextureRegion segmentRegion(const CGPoint& from, const CGPoint& to, float size) const;

    // Waits for the GPU and reads (cut-out, mask) back at the picture's pixel size; either is
    // null when it cannot be read back.
    virtual std::pair<UIImageRef, UIImageRef> exportImageAndMask();

    // MTKViewDelegate
    void drawInMTKView(MTKView& view) override;
    void drawableSizeWillChange(MTKView& view, const CGSize& size) override;
    // The view is its own delegate.
    void drawFrame() override { drawInMTKView(*this); }

private:
    template <typename T>
    static T& required(const std::shared_ptr<T>& value, const char* what) {
        if (!value) fatalError(std::string("MTKEraseView: missing ") + what);
        return *value;
    }
    static float required(const std::optional<float>& value, const char* what);
    UIImageRef maskAtPictureSize() const;
    void placeCircle(std::shared_ptr<UIView>& circle, float side, float startAlpha);

    std::optional<OperationType> drawingMode_;
    bool needsPresent_ = true;  // the view texture changed since the last frame was shown
    ViewTexturePresenter presenter_;
};
