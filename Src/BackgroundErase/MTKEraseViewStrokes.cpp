// Brush strokes of the erase canvas and its two cursor circles.

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Src/BackgroundErase/MTKEraseView.h"
#include "Src/ObjectRemoval/DrawingViewDelegate.h"
#include "Src/Rendering/ImageMaskingDrawer.h"
#include "Src/Rendering/MaskDrawer.h"

// The brush works above the finger so that the finger does not cover it: with an offset of 80, a
// touch at y 500 paints at y 420. The offset must have been set before the first pan.
void MTKEraseView::handlePan(UIGestureRecognizer& gesture) {
    CGPoint point = gesture.location(this);
    point.y -= required(offsetDistanceInPixel, "offset distance");
    switch (gesture.state()) {
        case UIGestureRecognizerState::began: beginStroke(point); break;
        case UIGestureRecognizerState::changed: continueStroke(point); break;
        case UIGestureRecognizerState::ended:
        case UIGestureRecognizerState::cancelled:
            // A cancelled pan (a second finger, a system gesture) keeps its strokes and
            // must not leave the loupe standing.
            endStroke(point);
            break;
        default: break;
    }
}

// Forgetting the last point keeps this stroke from being joined to the end of the previous one.
// Nothing is stamped yet; painting starts with the first move.
void MTKEraseView::beginStroke(const CGPoint& /*point*/) {
    lastDrawPoint.reset();
    if (auto loupe = customDelegate.lock()) loupe->placeMagnifier();
}

void MTKEraseView::continueStroke(const CGPoint& point) {
    drawStrokeSegment(point);
    if (!customDelegate.expired() && (!widthOffset || !heightOffset))
        fatalError("MTKEraseView: the loupe needs the view's metrics");
    // Runs after the segment is drawn, so the loupe's source already contains it. The source is
    // the cut-out whichever tool is active.
    magnify(finalTexture, point);
}

// No stamp is made here, so the stroke ends at the last move.
void MTKEraseView::endStroke(const CGPoint& /*point*/) {
    if (auto loupe = customDelegate.lock()) loupe->hideMagnifier();
}

// The order matters: the mask is stamped first, the cut-out is redone from the mask, and the view
// is redone from those results. Swapping steps would show the state before this segment.
void MTKEraseView::drawStrokeSegment(const CGPoint& point) {
    const float size = required(brushSizeInPixel, "brush size");
    if (!drawingMode_) fatalError("MTKEraseView: stamping without a tool");
    MaskDrawer& mask = required(maskDrawer, "mask drawer");
    const StrokeSegment segment = advanceStroke(point, size);
    stampMask(mask, segment, size);
    required(imageTexture, "picture texture");
    required(finalTexture, "cut-out texture");
    // Only the segment's pixels changed: the cut-out and the view are redone there alone.
    const TextureRegion region = segmentRegion(segment.from, point, size);
    if (region.width > 0 && region.height > 0) {
        required(imageMaskingDrawer, "masking drawer").draw(imageTexture, mask.getMaskTexture(), finalTexture, region);
        refreshViewTexture(region);
    }
    updateCursorViews();
}

void MTKEraseView::setCursorAlpha(float alpha) {
    if (brushCircleView) brushCircleView->setAlpha(alpha);
    if (offsetCircleView) offsetCircleView->setAlpha(alpha);
}

// Creates the circle once and only restyles it afterwards. The alpha is set at creation alone, so
// a later value from setCursorAlpha survives each update.
void MTKEraseView::placeCircle(std::shared_ptr<UIView>& circle, float side, float startAlpha) {
    const float border = required(brushBorderSizeInPixel, "cursor border");
    const bool made = !circle;
    if (made) circle = std::make_shared<UIView>(CGRect{0, 0, side, side});
    circle->setFrame({0, 0, side, side});
    circle->layer()->setCornerRadius(side / 2);
    circle->layer()->setBorderWidth(border);
    circle->layer()->setBorderColor(UIColor::white()->cgColor());
    if (made) {
        circle->setBackgroundColor(UIColor::white(1, 0.5));
        // Without this the circle could take touches meant for the canvas.
        circle->setUserInteractionEnabled(false);
        circle->setAlpha(startAlpha);
        addSubview(circle);
    }
}

// placeCircle resets each frame to the origin, so centring must follow it. With no stroke point
// yet, a 1000 by 800 view and offset 80 put the brush at (500, 400) and the finger circle at (500,
// 480).
void MTKEraseView::updateCursorViews() {
    placeCircle(brushCircleView, required(brushSizeInPixel, "brush size"), 0.5f);
    placeCircle(offsetCircleView, required(offsetSizeInPixel, "finger circle size"), 1.0f);
    const CGRect area = bounds();
    const CGPoint brush =
        lastDrawPoint.value_or(CGPoint{area.origin.x + area.size.width / 2, area.origin.y + area.size.height / 2});
    brushCircleView->setCenter(brush);
    offsetCircleView->setCenter({brush.x, brush.y + required(offsetDistanceInPixel, "offset distance")});
}
