/*
 * Lets the base class draw the delegate's content, then lays the gradient over it, clipped to the
 * bounds.
 */
#include "Platform/QuartzCore/CAGradientLayer.h"

#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/CoreGraphics/CGGradient.h"

void CAGradientLayer::draw(const std::shared_ptr<CGContext>& context) {
    CALayer::draw(context);
    if (colors.empty()) return;
    // Mismatched locations are ignored, as the platform spreads the colours evenly then.
    auto gradient = CGGradient::create(colors, locations.size() == colors.size() ? locations : std::vector<CGFloat>{});
    if (!gradient) return;
    const CGRect& b = bounds();
    auto unit = [&](const CGPoint& p) {
        // With bounds at (10, 20) sized 100 by 50, the default points (0.5, 0) and (0.5, 1) become
        // (60, 20) and (60, 70).
        return CGPoint{b.origin.x + p.x * b.size.width, b.origin.y + p.y * b.size.height};
    };
    context->saveGState();
    context->clip(b);
    context->drawLinearGradient(*gradient, unit(startPoint), unit(endPoint),
                                kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    context->restoreGState();
}
