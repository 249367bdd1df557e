#pragma once
// The Metal view a painting canvas draws into: one drawable pixel per picture pixel, the
// picture, mask and view textures, the stroke stepped into brush stamps, the loupe driven
// while the finger moves, and the view texture presented where it changed. Each screen's
// view brings its own brush and what it makes of the mask.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Log.h"
#include "Platform/MetalKit/MTKView.h"
#include "Platform/UIKit/UIImage.h"
#include "Src/ObjectRemoval/OperationType.h"
#include "Src/Rendering/ViewTexturePresenter.h"

class BasicDrawer;
class DrawingViewDelegate;
class MaskDrawer;
class OverlayDrawer;
class RenderingResources;

class MTKPaintingView : public MTKView, public MTKViewDelegate {
public:
    ~MTKPaintingView() override;

    // The picture, and the textures and drawers made from it at the first layout.
    UIImageRef image;
    bool initialized = false;
    bool isLasso = false;  // the stroke draws a lasso instead of stamps
    RenderingResources& resources;
    std::shared_ptr<MTLTexture> imageTexture, finalViewTexture;
    std::shared_ptr<MaskDrawer> maskDrawer;
    std::shared_ptr<OverlayDrawer> overlayDrawer;
    std::shared_ptr<BasicDrawer> basicDrawer;
    // The stroke: the brush and where it last stamped.
    std::optional<float> brushSizeInPixel;
    std::optional<CGPoint> lastDrawPoint;
    // The view's size and its inverse, which the loupe scales by.
    std::optional<CGFloat> width, height;
    std::optional<CGFloat> widthOffset, heightOffset;
    std::weak_ptr<DrawingViewDelegate> customDelegate;

    std::optional<OperationType> drawingMode() const { return drawingMode_; }

    virtual void setupCanvas() = 0;
    virtual void recordViewSize();
    virtual void setLassoMode(bool isLasso);

    // Sets up the canvas at the first layout.
    void layoutSubviews() override;

    // Stamps per segment: one per fifth of a brush diameter, at least 25 and at most 50.
    static int stampCount(double distance, float brushSize);

    // MTKViewDelegate
    void drawInMTKView(MTKView& view) override;
    void drawableSizeWillChange(MTKView& view, const CGSize& size) override;
    // The view is its own delegate.
    void drawFrame() override { drawInMTKView(*this); }

protected:
    // `name` is the screen's view as its broken invariants name it.
    MTKPaintingView(const CGRect& frame, std::shared_ptr<MTLDevice> device, const char* name);

    // The canvas relies on its set-up: a missing part is a broken invariant.
    template <typename T>
    T& required(const std::shared_ptr<T>& value, const char* what) const {
        if (!value) missing(what);
        return *value;
    }
    float required(const std::optional<float>& value, const char* what) const;
    [[noreturn]] void missing(const char* what) const;

    // The stamps from the last point to the next one; the next one becomes the last.
    struct StrokeSegment {
        CGPoint from;
        double stepX, stepY;
        int count;
    };
    StrokeSegment advanceStroke(const CGPoint& point, float size);
    // Stamps the segment into the mask with the current tool, as one stroke of the mask. By
    // value: the loop keeps it in registers across the stamps' calls.
    void stampMask(MaskDrawer& mask, StrokeSegment segment, float size);
    // Shows the texture around the touch in the loupe, out of the finger's way.
    void magnify(const std::shared_ptr<MTLTexture>& texture, const CGPoint& point);

    // The view texture changed there (texture pixels) or all over: the next frame shows it.
    void markPresent(const CGRect& area);
    void markPresentWhole();

    std::optional<OperationType> drawingMode_;

private:
    const char* name_;
    bool needsPresent_ = true;  // the view texture changed since the last frame was shown
    ViewTexturePresenter presenter_;
};
