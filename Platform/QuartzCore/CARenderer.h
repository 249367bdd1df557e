#pragma once
// The compositor: draws a layer tree into a bitmap context. The snapshot of a view,
// a layer's render(in:) and the window host all go through it.

#include <memory>

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGImage.h"

class CALayer;
class CGContext;

class CARenderer {
public:
    // Draws the layer (at its place in its superlayer's space) into the context's current
    // user space, which should be y-down like a UIKit context; presentation values are
    // taken at the run loop's current time.
    static void render(const CALayer& layer, const std::shared_ptr<CGContext>& context);
    // The window host's draw of part of the screen: like render(), clipped to `area` (device
    // pixels), skipping layers whose place on screen (from the last CADamage::collect) lies outside.
    static void renderOnScreen(const CALayer& root, const std::shared_ptr<CGContext>& context, const CGRect& area);
    // Draws the layer's contents and sublayers with its bounds at the context's origin.
    static void renderContents(const CALayer& layer, const std::shared_ptr<CGContext>& context);
    // A picture of the layer's bounds at the given scale (pixels per point).
    static CGImageRef image(const CALayer& layer, CGFloat scale, bool opaque = false);
};

// The outline of a rectangle whose masked corners are rounded (y-down space).
class CGPath;
CGPath CARoundedRectPath(const CGRect& rect, CGFloat radius, unsigned corners);
