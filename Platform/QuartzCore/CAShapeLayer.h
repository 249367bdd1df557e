/*
 * Keeps a path together with the fill and stroke settings that draw() hands to the context each
 * time it runs.
 */
#pragma once
// A layer that draws a path: filled (black by default, as on the platform) and stroked.

#include <vector>

#include "Platform/CoreGraphics/CGPath.h"
#include "Platform/QuartzCore/CALayer.h"

class CAShapeLayer : public CALayer {
public:
    static std::shared_ptr<CAShapeLayer> layer() { return std::make_shared<CAShapeLayer>(); }

    const std::optional<CGPath>& path() const { return path_; }
    // The new path is stored before didChange(), so anything that call sets off already sees it.
    void setPath(std::optional<CGPath> path) { path_ = std::move(path); didChange(); }
    CALayerColor fillColor = CGColor::black();
    // Without a colour here nothing is stroked, whatever lineWidth says.
    CALayerColor strokeColor;
    CGFloat lineWidth = 1;
    CGLineCap lineCap = CGLineCap::butt;
    CGLineJoin lineJoin = CGLineJoin::miter;
    CGFloat miterLimit = 10;
    std::vector<CGFloat> lineDashPattern;
    CGFloat lineDashPhase = 0;
    CGPathFillRule fillRule = CGPathFillRule::winding;

    void draw(const std::shared_ptr<CGContext>& context) override;

private:
    std::optional<CGPath> path_;
};
