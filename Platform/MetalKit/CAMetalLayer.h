#pragma once
// A layer whose content comes from Metal: nextDrawable hands out a texture, and presenting it
// makes that texture the layer's contents.
//
// Drawables come from a small pool and hold the frame on screen when handed out, so a drawer may
// redraw a part alone and say so (CAMetalDrawable::setChangedRegion). Presented in any order, the
// texture becomes the contents: one taken before others were presented also undoes, where it lags,
// what they changed, and the layer reports that as changed too. The contents alternate
// between two pictures of the layer's own: the one off screen is brought up to date in the parts
// it missed, and its resampled levels are redone there alone, so a small change costs a small
// copy and the compositor finds its level ready.

#include <memory>
#include <optional>
#include <vector>

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Metal/MTLDevice.h"
#include "Platform/MetalKit/CAMetalDrawable.h"
#include "Platform/QuartzCore/CALayer.h"

// The picture of a 4-byte texture (premultiplied B, G, R, A, or R, G, B, A), rows in parallel.
CGImageRef CGImageFromMetalTexture(const MTLTexture& texture);
// The same into a picture of the texture's size that nobody else holds yet, such as one made
// ahead so that reading back faults no fresh pages in; false, untouched, on another size.
bool CGImageReadMetalTexture(const MTLTexture& texture, CGImage& picture);

class CAMetalLayer : public CALayer {
public:
    std::shared_ptr<MTLDevice> device;
    MTLPixelFormat pixelFormat = MTLPixelFormat::bgra8Unorm;
    bool framebufferOnly = true;
    bool isOpaque = true;

    // The drawable's pixel size; until set, the bounds times the contents scale.
    CGSize drawableSize() const;
    void setDrawableSize(const CGSize& size);

    // A drawable of drawableSize holding the frame shown; null without a device or with an empty size.
    std::shared_ptr<CAMetalDrawable> nextDrawable();
    // How many drawables have been presented (the window host redraws when it changes).
    unsigned presentedCount() const { return presentedCount_; }

private:
    struct PooledTexture {
        std::shared_ptr<MTLTexture> texture;
        CGRect stale;  // where it may differ from the frame shown
        bool handedOut = false;
    };

    std::shared_ptr<MTLTexture> takeTexture(const MTLTextureDescriptor& descriptor);
    void bringUpToDate(PooledTexture& pooled);
    void presented(const std::shared_ptr<MTLTexture>& texture, const std::optional<MTLRegion>& region);
    bool presentPart(const MTLTexture& texture, const CGRect& part);
    void presentWhole(std::shared_ptr<CGImage> image);
    // Copies the shown picture into a spare off the main thread, so that the first part presented
    // after a whole one rewrites memory already paged in instead of copying the whole texture.
    void makeSpareAhead();
    void spareMade(const CGImageRef& source, std::shared_ptr<CGImage> copy);
    // setContents() for a picture of the contents' size that differs from them only in part.
    void replaceContents(CGImageRef image, const CGRect& part);
    void frameChanged(const MTLTexture* presented, const CGRect& changed);

    bool hasExplicitSize_ = false;
    CGSize drawableSize_{};
    unsigned presentedCount_ = 0;
    std::vector<PooledTexture> pool_;
    // The contents when they are the layer's own, and the other picture with where it lags behind.
    std::shared_ptr<CGImage> shown_, spare_;
    CGRect spareStale_ = CGRect::null();
    // How many of their pixels are not opaque, once counted.
    std::optional<std::size_t> shownTranslucent_, spareTranslucent_;
    bool spareComing_ = false;
};
