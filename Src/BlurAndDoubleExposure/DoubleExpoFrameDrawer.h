#pragma once
// The double-exposure frame in one pass over the canvas: the overlay is placed through its matrix,
// faded, blended into the person cut-out and copied to the screen band of rows by band of rows,
// so each byte crosses memory once rather than once per pass. It gives the bytes of the canvas's
// four passes wherever those read their textures one texel per pixel, and says when they do not.

#include <cstdint>
#include <memory>

#include "Platform/GLKit/GLKMath.h"
#include "Platform/Metal/Metal.h"
#include "Src/Rendering/TransformDrawer.h"

class DoubleExpoFrameDrawer {
public:
    // Whether the frame can be drawn here: the general paths are not asked for, every pipeline is
    // there, and the textures are bgra8Unorm with the cut-out and the screen (when given) at the
    // canvas's size.
    static bool applies(const MTLTexture& overlay, const MTLTexture& cutout, const MTLTexture& canvas,
                        const MTLTexture* screen);
    // Draws the frame into canvas and screen (may be null) and waits for it; false when a span
    // would have been filtered by the passes, and the frame must be drawn by them instead.
    bool draw(const std::shared_ptr<MTLTexture>& overlay, const GLKMatrix4& matrix,
              const std::shared_ptr<MTLTexture>& cutout, float opacity, const std::shared_ptr<MTLTexture>& canvas,
              const std::shared_ptr<MTLTexture>& screen);

    // How many frames draw() has drawn in its one pass, over every drawer: which way a frame went.
    static std::uint64_t framesDrawnInOnePass();

    static const std::shared_ptr<MTLRenderPipelineState>& pipelineState();
    static const std::shared_ptr<MTLRenderPipelineState>& clearPipelineState();

private:
    // The overlay's texels in blocks for turned placements, made again for another overlay texture
    // or after a write into this one.
    const std::shared_ptr<MTLBuffer>& blocksOf(const std::shared_ptr<MTLTexture>& overlay);

    std::shared_ptr<MTLBuffer> filteredSpans_;
    std::weak_ptr<MTLTexture> blockedOverlay_;
    std::uint64_t blockedVersion_ = 0;
    std::shared_ptr<MTLBuffer> overlayBlocks_;
};
