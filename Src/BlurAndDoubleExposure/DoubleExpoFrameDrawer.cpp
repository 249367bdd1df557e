/*
 * Draws a double-exposure frame with one command buffer, straight into the canvas and, when given,
 * the screen texture. Call applies first, since draw does not repeat its checks. draw chooses its
 * passes by how the matrix lays the overlay on the canvas, then waits for the GPU and returns
 * false if the shader reported filtered spans. A rearranged copy of the overlay is kept between
 * frames and remade when the overlay changes.
 */
#include "Src/BlurAndDoubleExposure/DoubleExpoFrameDrawer.h"

#include <atomic>
#include <cstring>

#include "Platform/Metal/MTLRasterizer.h"
#include "Src/BlurAndDoubleExposure/DoubleExpoMetalDrawer.h"
#include "Src/Rendering/BasicDrawer.h"
#include "Src/Rendering/DrawerPipeline.h"
#include "Src/Rendering/RenderingResources.h"
#include "Src/Rendering/Shaders/BilinearRow.h"

namespace {
// Relaxed ordering is enough, because no other data is published through this count.
std::atomic<std::uint64_t> framesInOnePass{0};

bool sameSize(const MTLTexture& a, const MTLTexture& b) { return a.width() == b.width() && a.height() == b.height(); }
bool bytes(const MTLTexture& texture) { return texture.pixelFormat() == MTLPixelFormat::bgra8Unorm; }

enum class Coverage { part, whole, texelForPixel };

// How the matrix places the standard quad: over part of the canvas, over all of it, or corner on
// corner, where an overlay of the canvas's size lies texel for pixel.
Coverage coverageOf(const GLKMatrix4& matrix) {
    // Column-major: elements 0, 4 and 12 make x, and 1, 5 and 13 make y.
    const float* m = matrix.m;
    int corners = 0;
    bool inPlace = true;
    for (float x : {-1.0f, 1.0f})
        for (float y : {-1.0f, 1.0f}) {
            const float cx = m[0] * x + m[4] * y + m[12], cy = m[1] * x + m[5] * y + m[13];
            const float w = m[3] * x + m[7] * y + m[15];
            // The comparison is exact. A scale of 0.5 puts a corner at 0.5 and counts as part; so
            // does a scale of 2, which does cover the canvas but merely costs an extra clear.
            if (w != 1 || (cx != -1 && cx != 1) || (cy != -1 && cy != 1)) return Coverage::part;
            // One bit for each canvas corner: right adds 1 to the bit index and top adds 2, so (1,
            // -1) sets bit 1.
            corners |= 1 << ((cx > 0 ? 1 : 0) + (cy > 0 ? 2 : 0));
            inPlace = inPlace && cx == x && cy == y;
        }
    // All four bits make 15. A matrix that folds two corners onto one leaves a bit unset, and the
    // quad then misses part of the canvas. A half turn sets all four but moves the corners, so it
    // is whole, not texelForPixel.
    if (corners != 0xF) return Coverage::part;
    return inPlace ? Coverage::texelForPixel : Coverage::whole;
}
}  // namespace

const std::shared_ptr<MTLRenderPipelineState>& DoubleExpoFrameDrawer::pipelineState() {
    // Made once, on first use; a failed build stays null, which is why applies tests the pointer.
    static const auto state = DrawerPipeline::makeRender(RenderingResources::shared().standardVertexFunction,
                                                         "doubleExpoFrameFragment", DrawerBlending::off);
    return state;
}

const std::shared_ptr<MTLRenderPipelineState>& DoubleExpoFrameDrawer::clearPipelineState() {
    static const auto state = DrawerPipeline::makeRender(RenderingResources::shared().standardVertexFunction,
                                                         "doubleExpoClearFragment", DrawerBlending::off);
    return state;
}

// The cut-out and any screen must match the canvas in size, while the overlay may have its own. A
// null screen is accepted.
bool DoubleExpoFrameDrawer::applies(const MTLTexture& overlay, const MTLTexture& cutout, const MTLTexture& canvas,
                                    const MTLTexture* screen) {
    if (MTLRasterizer::generalPathsOnly() || !pipelineState() || !clearPipelineState() ||
        !TransformDrawer::pipelineState() || !BasicDrawer::pipelineState() || !DoubleExpoMetalDrawer::pipelineState())
        return false;
    if (!bytes(overlay) || !bytes(cutout) || !bytes(canvas) || !sameSize(cutout, canvas)) return false;
    return !screen || (bytes(*screen) && sameSize(*screen, canvas));
}

const std::shared_ptr<MTLBuffer>& DoubleExpoFrameDrawer::blocksOf(const std::shared_ptr<MTLTexture>& overlay) {
    const std::uint64_t version = overlay->contentVersion();
    // Both the texture and its content version must match. The weak pointer does not keep an old
    // overlay alive, and a new texture at a reused address cannot pass for it.
    if (blockedOverlay_.lock() != overlay || blockedVersion_ != version) {
        const std::size_t length = shader::texelBlocksLength(overlay->width(), overlay->height());
        // A buffer of the right length is overwritten in place. That relies on draw waiting for
        // the GPU, so no earlier frame is still reading it.
        if (!overlayBlocks_ || overlayBlocks_->length() != length)
            overlayBlocks_ = RenderingResources::shared().device->makeBuffer(length);
        shader::copyToTexelBlocks(*overlay, static_cast<std::uint8_t*>(overlayBlocks_->contents()));
        blockedOverlay_ = overlay;
        blockedVersion_ = version;
    }
    return overlayBlocks_;
}

bool DoubleExpoFrameDrawer::draw(const std::shared_ptr<MTLTexture>& overlay, const GLKMatrix4& matrix,
                                 const std::shared_ptr<MTLTexture>& cutout, float opacity,
                                 const std::shared_ptr<MTLTexture>& canvas, const std::shared_ptr<MTLTexture>& screen) {
    if (!filteredSpans_) filteredSpans_ = RenderingResources::shared().device->makeBuffer(sizeof(int));
    // The count has to start at zero, or spans from an earlier frame would make this one fail.
    std::memset(filteredSpans_->contents(), 0, sizeof(int));
    auto buffer = DrawerPipeline::newCommandBuffer();
    Coverage coverage = coverageOf(matrix);
    // Corners in place are not enough: a 500 × 500 overlay on a 1000 × 1000 canvas still has to be
    // scaled, so it goes through the placement pass.
    if (coverage == Coverage::texelForPixel && !sameSize(*overlay, *canvas)) coverage = Coverage::whole;
    // Where the overlay leaves part of the canvas, the placement pass's clear goes band by band too.
    if (coverage == Coverage::part) {
        // The old content need not be loaded, as this quad overwrites the whole canvas without
        // blending.
        auto clear = DrawerPipeline::beginPass(buffer, canvas, MTLLoadAction::dontCare);
        clear->setRenderPipelineState(clearPipelineState());
        DrawerPipeline::bindQuad(*clear, {}, {});
        DrawerPipeline::drawQuad(*clear);
    }
    // The placement pass, as the transform drawer encodes it, into the canvas itself; the next pass
    // joins it band by band, reading the placed overlay back while it is still in the cache. Placed
    // texel for pixel, the overlay is read as it is instead.
    if (coverage != Coverage::texelForPixel) {
        // For partial cover the pass above has already cleared the canvas, so its result is
        // loaded; otherwise the load action does the clearing.
        const auto load = coverage == Coverage::whole ? MTLLoadAction::clear : MTLLoadAction::load;
        // A turned overlay reads its texels across many rows for each row it draws.
        const bool turned = matrix.m[1] != 0 || matrix.m[4] != 0;
        // Elements 1 and 4 mix x and y. In a plain scale or a half turn both are zero, and the
        // overlay is read without the block copy.
        TransformDrawer::encode(buffer, overlay, matrix, canvas, load, turned ? blocksOf(overlay) : nullptr);
    }
    // The placed overlay is in the canvas by now, so its content has to be loaded, not cleared.
    auto encoder = DrawerPipeline::beginPass(buffer, canvas, MTLLoadAction::load);
    encoder->setRenderPipelineState(pipelineState());
    DrawerPipeline::bindQuad(*encoder, {}, {});
    encoder->setFragmentTexture(cutout, 0);
    encoder->setFragmentTexture(screen, 1);
    if (coverage == Coverage::texelForPixel) encoder->setFragmentTexture(overlay, 2);
    encoder->setFragmentBytes(&opacity, sizeof(opacity), 0);
    encoder->setFragmentBuffer(filteredSpans_, 0, 1);
    DrawerPipeline::drawQuad(*encoder);
    buffer->commit();
    // The CPU reads the span count next, and it is final only when the GPU has finished.
    buffer->waitUntilCompleted();
    int filtered;
    std::memcpy(&filtered, filteredSpans_->contents(), sizeof filtered);
    // Such a frame is left out of the one-pass count, and the caller learns that it needs another
    // way to draw it.
    if (filtered != 0) return false;
    framesInOnePass.fetch_add(1, std::memory_order_relaxed);
    return true;
}

std::uint64_t DoubleExpoFrameDrawer::framesDrawnInOnePass() { return framesInOnePass.load(std::memory_order_relaxed); }
