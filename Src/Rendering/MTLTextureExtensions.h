#pragma once
// Texture operations of the rendering core: read-back into a picture, clear and copy.

#include <memory>
#include <vector>

#include "Platform/Metal/MTLCommandBuffer.h"
#include "Platform/Metal/MTLTexture.h"

class UIImage;

// The texture (bgra8Unorm, premultiplied) as a picture of scale 1; flushes the shared queue first.
std::shared_ptr<UIImage> toUIImage(const std::shared_ptr<MTLTexture>& texture, bool flush = true);
// Clears to color[0..3] (RGBA); commits only a command buffer it made. Labels the buffer.
void clear(const std::shared_ptr<MTLTexture>& texture, const std::vector<float>& color,
           const std::shared_ptr<MTLCommandBuffer>& commandBuffer = nullptr);
// Copies the whole texture into target; commits only a command buffer it made.
void copyTo(const std::shared_ptr<MTLTexture>& texture, const std::shared_ptr<MTLTexture>& target,
            const std::shared_ptr<MTLCommandBuffer>& commandBuffer = nullptr);
// Copies the region into the same place of a target of the same size; commits only a command buffer it made.
void copyTo(const std::shared_ptr<MTLTexture>& texture, const std::shared_ptr<MTLTexture>& target,
            const MTLRegion& region, const std::shared_ptr<MTLCommandBuffer>& commandBuffer = nullptr);
