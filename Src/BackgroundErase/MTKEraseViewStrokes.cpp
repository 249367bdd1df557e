// Brush strokes of the erase canvas and its two cursor circles.

#include <algorithm>
#include <cmath>

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Src/BackgroundErase/MTKEraseView.h"
#include "Src/ObjectRemoval/DrawingViewDelegate.h"
#include "Src/Rendering/ImageMaskingDrawer.h"
#include "Src/Rendering/MaskDrawer.h"

int MTKEraseView::stampCount(double distance, float brushSize) {
    // Capped before the conversion, so a huge segment or a tiny brush cannot overflow.
    const double perFifth = std::min(distance / static_cast<double>(brushSize) * 5, 50.0);
    return std::min(std::max(static_cast<int>(perFifth), 25), 50);
}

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

void MTKEraseView::beginStroke(const CGPoint& /*point*/) {
    lastDrawPoint.reset();
    if (auto loupe = customDelegate.lock()) loupe->placeMagnifier();
}

void MTKEraseView::continueStroke(const CGPoint& point) {
    drawStrokeSegment(point);
    if (auto loupe = customDelegate.lock()) {
        if (!widthOffset || !heightOffset) fatalError("MTKEraseView: the loupe needs the view's metrics");
        loupe->avoidMagnifier();
        loupe->drawMagnifier(finalTexture, point.x, point.y, static_cast<float>(*widthOffset),
                             static_cast<float>(*heightOffset));
    }
}

void MTKEraseView::endStroke(const CGPoint& /*point*/) {
    if (auto loupe = customDelegate.lock()) loupe->hideMagnifier();
}

void MTKEraseView::drawStrokeSegment(const CGPoint& point) {
    const float size = required(brushSizeInPixel, "brush size");
    if (!drawingMode_) fatalError("MTKEraseView: stamping without a tool");
    MaskDrawer& mask = required(maskDrawer, "mask drawer");
    if (!lastDrawPoint) lastDrawPoint = point;
    const CGPoint last = *lastDrawPoint;
    const double dx = point.x - last.x;
    const double dy = point.y - last.y;
    const int count = stampCount(std::max(std::fabs(dx), std::fabs(dy)), size);
    const double stepX = dx / count;
    const double stepY = dy / count;
    // The end point is the first stamp of the next segment.
    mask.beginStroke();
    for (int i = 0; i < count; ++i) mask.drawBrushStamp(*drawingMode_, last.x + i * stepX, last.y + i * stepY, size);
    mask.endStroke();
    lastDrawPoint = point;
    required(imageTexture, "picture texture");
    required(finalTexture, "cut-out texture");
    // Only the segment's pixels changed: the cut-out and the view are redone there alone.
    const TextureRegion region = segmentRegion(last, point, size);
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
        circle->setUserInteractionEnabled(false);
        circle->setAlpha(startAlpha);
        addSubview(circle);
    }
}

void MTKEraseView::updateCursorViews() {
    placeCircle(brushCircleView, required(brushSizeInPixel, "brush size"), 0.5f);
    placeCircle(offsetCircleView, required(offsetSizeInPixel, "finger circle size"), 1.0f);
    const CGRect area = bounds();
    const CGPoint brush =
        lastDrawPoint.value_or(CGPoint{area.origin.x + area.size.width / 2, area.origin.y + area.size.height / 2});
    brushCircleView->setCenter(brush);
    offsetCircleView->setCenter({brush.x, brush.y + required(offsetDistanceInPixel, "offset distance")});
}
