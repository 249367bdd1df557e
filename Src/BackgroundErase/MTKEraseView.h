#pragma once
// The Metal canvas of the refine screen. It keeps the erase mask on the GPU (white erased,
// black kept), makes the cut-out from the picture and that mask after every brush segment,
// and shows the cut-out while erasing or the picture tinted red where erased while restoring.
// Two cursor circles mark the brush and, below it by the offset, the finger.

#include <memory>
#include <optional>
#include <utility>

#include "Platform/UIKit/UIImage.h"
#include "Src/ObjectRemoval/OperationType.h"
#include "Src/Rendering/MTKPaintingView.h"
#include "Src/Rendering/TextureRegion.h"

class ImageMaskingDrawer;
class UIGestureRecognizer;

class MTKEraseView : public MTKPaintingView {
public:
    MTKEraseView(const CGRect& frame, std::shared_ptr<MTLDevice> device);

    // The cut-out: the picture through the mask, which starts as maskImage.
    UIImageRef maskImage;
    std::shared_ptr<MTLTexture> finalTexture;
    std::shared_ptr<ImageMaskingDrawer> imageMaskingDrawer;
    // The two cursor circles, and the finger's distance below the brush.
    std::shared_ptr<UIView> brushCircleView, offsetCircleView;
    std::optional<float> offsetSizeInPixel;
    std::optional<float> offsetDistanceInPixel;
    std::optional<float> brushBorderSizeInPixel;

    // draw erases, remove restores; every assignment, the same tool included, re-renders.
    void setDrawingMode(std::optional<OperationType> mode);

    virtual void setCursorAlpha(float alpha);
    virtual void updateCursorViews();
    void setupCanvas() override;
    virtual void updateViewMetrics();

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
    // The pixels that stamps of the size from `from` to `to` can touch, within the picture.
    TextureRegion segmentRegion(const CGPoint& from, const CGPoint& to, float size) const;

    // Waits for the GPU and reads (cut-out, mask) back at the picture's pixel size; either is
    // null when it cannot be read back.
    virtual std::pair<UIImageRef, UIImageRef> exportImageAndMask();

private:
    UIImageRef maskAtPictureSize() const;
    void placeCircle(std::shared_ptr<UIView>& circle, float side, float startAlpha);
};
