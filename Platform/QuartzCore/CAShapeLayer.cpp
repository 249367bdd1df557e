/*
 * Paints in a fixed order: what the base class draws, then the path's fill, then its stroke, so
 * the stroke's inner half covers the edge of the fill.
 */
#include "Platform/QuartzCore/CAShapeLayer.h"

#include "Platform/CoreGraphics/CGContext.h"

void CAShapeLayer::draw(const std::shared_ptr<CGContext>& context) {
    CALayer::draw(context);
    if (!path_ || path_->isEmpty()) return;
    if (fillColor && fillColor->alpha > 0) {
        context->setFillColor(*fillColor);
        context->beginPath();
        context->addPath(*path_);
        context->fillPath(fillRule);
    }
    if (strokeColor && strokeColor->alpha > 0 && lineWidth > 0) {
        context->setStrokeColor(*strokeColor);
        context->setLineWidth(lineWidth);
        context->setLineCap(lineCap);
        context->setLineJoin(lineJoin);
        context->setMiterLimit(miterLimit);
        context->setLineDash(lineDashPhase, lineDashPattern);
        // The path is added again here because the fill above may have been skipped.
        context->beginPath();
        context->addPath(*path_);
        context->strokePath();
    }
}
