/*
 * Turns finger points into a live outline and, once closed, into a filled polygon that can be
 * rendered as a picture. A lasso runs beginLasso, addLassoPoint for each further point, then
 * closeLasso, all working on lassoPath. The outline layer is reused from lasso to lasso, while
 * each begin makes a new polygon layer that joins nonInvertedMask only on closing. Closed polygons
 * pile up there until clearLasso, and getMaskImage renders that layer alone, so the outline stays
 * out of the picture.
 */
#include "Src/ObjectRemoval/LassoView.h"

#include <cstdio>

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIGraphics.h"

namespace {
const CGColor kOutlineColor{1, 0, 0, 0.5};
const CGColor kPolygonColor{92.0 / 255.0, 194.0 / 255.0, 235.0 / 255.0, 0.9};
}  // namespace

LassoView::LassoView(const CGRect& frame)
    : UIView(frame), nonInvertedMask(CALayer::layer()), selectionBorderLayer(CAShapeLayer::layer()) {
    // Sublayers use the view's own coordinates, so the origin is dropped: a frame of (20, 30, 100,
    // 80) gives (0, 0, 100, 80).
    const CGRect local{0, 0, frame.size.width, frame.size.height};
    nonInvertedMask->setFrame(local);
    nonInvertedMask->setBackgroundColor(CGColor::clear());
    layer()->addSublayer(nonInvertedMask);
    selectionBorderLayer->setFrame(local);
    layer()->addSublayer(selectionBorderLayer);
    selectionBorderLayer->setBackgroundColor(CGColor::clear());
    selectionBorderLayer->setHidden(true);
}

UIImageRef LassoView::getMaskImage() { return imageFromLayer(nonInvertedMask); }

void LassoView::beginLasso(const CGPoint& point) {
    lassoPath = CGPath();
    selectionBorderLayer->setHidden(false);
    // Stays outside the layer tree until closeLasso, so an unfinished lasso adds nothing to the
    // mask picture.
    lassoLayer = CAShapeLayer::layer();
    lassoLayer->setFrame(bounds());
    lassoPath->move(point);
    selectionBorderLayer->lineWidth = lassoBorderLineWidth;
    selectionBorderLayer->strokeColor = kOutlineColor;
    selectionBorderLayer->fillColor = CGColor::clear();
    selectionBorderLayer->lineCap = CGLineCap::round;
    selectionBorderLayer->lineJoin = CGLineJoin::round;
    selectionBorderLayer->setPath(lassoPath);
}

void LassoView::setBorderLineWidth(float width) {
    lassoBorderLineWidth = static_cast<double>(width);
    selectionBorderLayer->lineWidth = lassoBorderLineWidth;
    selectionBorderLayer->setNeedsDisplay();
}

void LassoView::addLassoPoint(const CGPoint& point) {
    if (!lassoPath) return;
    lassoPath->addLine(point);
    selectionBorderLayer->setPath(lassoPath);
}

void LassoView::closeLasso() {
    if (!lassoPath || !lassoLayer) return;  // callers begin first; a stray close changes nothing
    lassoPath->closeSubpath();
    lassoLayer->setPath(lassoPath);
    lassoLayer->fillColor = kPolygonColor;
    lassoLayer->strokeColor = CGColor::clear();
    selectionBorderLayer->setHidden(true);
    nonInvertedMask->addSublayer(lassoLayer);
}

void LassoView::clearLasso() {
    // A local copy of the list, since removing a polygon changes the layer's own list while the
    // loop runs.
    const auto polygons = nonInvertedMask->sublayers();
    for (const auto& polygon : polygons) polygon->removeFromSuperlayer();
}

UIImageRef LassoView::imageFromLayer(const std::shared_ptr<CALayer>& layer) {
    const CGSize size = layer->bounds().size;
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
    UIImageRef picture;
    if (CGContextRef context = UIGraphicsGetCurrentContext()) {
        layer->render(context);
        picture = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
    } else {
        char text[64];
        std::snprintf(text, sizeof text, "(%g, %g)", size.width, size.height);
        Log::print(std::string("Lasso: err, context nil ") + text);
    }
    return picture;
}
