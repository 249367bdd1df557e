#pragma once
// How a painting canvas moves its loupe. The loupe is the object-removal screen's view, which
// this library does not link against: each screen's canvas fills these in from the loupe's own
// placement code, and the canvas calls them once per touch move, never per stamp.

#include <memory>

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/Metal/MTLTexture.h"

class MagnifyingView;

struct LoupeHooks {
    // At the start of a stroke, where it does not cover the touch.
    void (*place)(MagnifyingView& loupe, CGRect home, CGFloat width, CGPoint touch) = nullptr;
    // While the touch moves: out of its way.
    void (*avoid)(const std::shared_ptr<MagnifyingView>& loupe, CGRect home, CGFloat width, CGPoint touch) = nullptr;
    void (*hide)(MagnifyingView& loupe) = nullptr;
    // Shows it and draws the texture around (x, y) over a square of about `size` pixels.
    void (*show)(MagnifyingView& loupe, const std::shared_ptr<MTLTexture>& texture, double x, double y,
                 float widthScale, float heightScale, float size) = nullptr;
};
