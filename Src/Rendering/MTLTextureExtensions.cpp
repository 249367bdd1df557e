/*
 * Reads textures back into pictures, and clears and copies them on the GPU. Clear and copy share
 * one rule for command buffers: given one, they only add their pass to it and the caller commits;
 * given none, they make one from the shared queue and commit it themselves. Neither waits for the
 * GPU, which is why toUIImage flushes the queue before it reads.
 */
#include "Src/Rendering/MTLTextureExtensions.h"

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Metal/MTLCommandEncoder.h"
#include "Platform/Metal/MTLCommandQueue.h"
#include "Platform/MetalKit/CAMetalLayer.h"
#include "Platform/UIKit/UIImage.h"
#include "Src/Rendering/RenderingResources.h"

std::shared_ptr<UIImage> toUIImage(const std::shared_ptr<MTLTexture>& texture, bool flush) {
    if (!texture) fatalError("toUIImage: no texture");
    // Must come before the bytes are read below, or drawing still under way could be missing from
    // the picture. A caller that passes false has to see to this itself.
    if (flush) RenderingResources::flush();
    if (texture->pixelFormat() != MTLPixelFormat::bgra8Unorm) fatalError("toUIImage: not a bgra8Unorm texture");
    // Premultiplied B, G, R, A bytes, read as the platform's bitmap of that layout.
    auto image = CGImageFromMetalTexture(*texture);
    if (!image) fatalError("toUIImage: the bitmap could not be made");
    return UIImage::create(image, 1, UIImageOrientation::up);
}

void clear(const std::shared_ptr<MTLTexture>& texture, const std::vector<float>& color,
           const std::shared_ptr<MTLCommandBuffer>& commandBuffer) {
    if (color.size() < 4) fatalError("clear: the colour needs four components");
    auto buffer = commandBuffer ? commandBuffer : RenderingResources::shared().commandQueue->makeCommandBuffer();
    buffer->label = "ClearColor CommandBuffer";
    MTLRenderPassDescriptor pass;
    pass.colorAttachments[0].texture = texture;
    // The load action does the clearing, so the pass needs no draw call and ends right after it
    // begins.
    pass.colorAttachments[0].loadAction = MTLLoadAction::clear;
    pass.colorAttachments[0].clearColor = MTLClearColorMake(color[0], color[1], color[2], color[3]);
    auto encoder = buffer->makeRenderCommandEncoder(pass);
    if (!encoder) fatalError("clear: no render encoder");
    encoder->endEncoding();
    // A buffer from the caller stays open, so further passes can follow the clear in the same
    // commit.
    if (!commandBuffer) buffer->commit();
}

namespace {

// Encodes one blit into the given command buffer, or into one of its own that it commits.
template <typename Encode>
void blit(const std::shared_ptr<MTLCommandBuffer>& commandBuffer, Encode encode) {
    auto buffer = commandBuffer ? commandBuffer : RenderingResources::shared().commandQueue->makeCommandBuffer();
    auto encoder = buffer->makeBlitCommandEncoder();
    if (!encoder) fatalError("copyTo: no blit encoder");
    encode(*encoder);
    // An encoder has to be ended before its buffer is committed or another encoder is opened on
    // it.
    encoder->endEncoding();
    if (!commandBuffer) buffer->commit();
}

}  // namespace

void copyTo(const std::shared_ptr<MTLTexture>& texture, const std::shared_ptr<MTLTexture>& target,
            const std::shared_ptr<MTLCommandBuffer>& commandBuffer) {
    blit(commandBuffer, [&](MTLBlitCommandEncoder& encoder) { encoder.copy(texture, target); });
}

void copyTo(const std::shared_ptr<MTLTexture>& texture, const std::shared_ptr<MTLTexture>& target,
            const MTLRegion& region, const std::shared_ptr<MTLCommandBuffer>& commandBuffer) {
    blit(commandBuffer, [&](MTLBlitCommandEncoder& encoder) {
        // One origin serves both sides, so the region has to lie inside the source and the target
        // alike.
        encoder.copy(texture, region.origin, region.size, target, region.origin);
    });
}
