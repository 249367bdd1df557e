#pragma once
// A layer whose content comes from Metal: nextDrawable hands out a texture, and presenting it
// makes that texture the layer's contents.

#include <memory>

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Metal/MTLDevice.h"
#include "Platform/MetalKit/CAMetalDrawable.h"
#include "Platform/QuartzCore/CALayer.h"

// The picture of a 4-byte texture (premultiplied B, G, R, A, or R, G, B, A), rows in parallel.
CGImageRef CGImageFromMetalTexture(const MTLTexture& texture);

class CAMetalLayer : public CALayer {
public:
    std::shared_ptr<MTLDevice> device;
    MTLPixelFormat pixelFormat = MTLPixelFormat::bgra8Unorm;
    bool framebufferOnly = true;
    bool isOpaque = true;

    // The drawable's pixel size; until set, the bounds times the contents scale.
    CGSize drawableSize() const;
    void setDrawableSize(const CGSize& size);

    // A fresh drawable of drawableSize; null without a device or with an empty size.
    std::shared_ptr<CAMetalDrawable> nextDrawable();
    // How many drawables have been presented (the window host redraws when it changes).
    unsigned presentedCount() const { return presentedCount_; }

private:
    bool hasExplicitSize_ = false;
    CGSize drawableSize_{};
    unsigned presentedCount_ = 0;
};
