#pragma once
// How a drawing view drives the loupe of its container while a finger paints.

#include <memory>

#include "Platform/Metal/MTLTexture.h"

class DrawingViewDelegate {
public:
    virtual ~DrawingViewDelegate() = default;
    // Shows the loupe and draws the area of the texture around (x, y), picture pixels.
    virtual void drawMagnifier(const std::shared_ptr<MTLTexture>& texture, double x, double y, float widthScale,
                               float heightScale) = 0;
    virtual void hideMagnifier() = 0;
    // At the start of a touch: where it does not cover the touch.
    virtual void placeMagnifier() = 0;
    // While the touch moves: out of the way when the touch enters it.
    virtual void avoidMagnifier() = 0;
};
