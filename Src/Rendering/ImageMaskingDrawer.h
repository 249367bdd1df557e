#pragma once
// Removes the erased area: the picture where the erase mask is black, transparent where white.

#include <memory>

#include "Platform/Metal/Metal.h"
#include "Src/Rendering/TextureRegion.h"

class ImageMaskingDrawer {
public:
    virtual ~ImageMaskingDrawer() = default;
    virtual void draw(const std::shared_ptr<MTLTexture>& image, const std::shared_ptr<MTLTexture>& mask,
                      const std::shared_ptr<MTLTexture>& output);
    // Redoes the region alone; the rest of the output keeps what it held.
    void draw(const std::shared_ptr<MTLTexture>& image, const std::shared_ptr<MTLTexture>& mask,
              const std::shared_ptr<MTLTexture>& output, const TextureRegion& region);
    static const std::shared_ptr<MTLComputePipelineState>& pipelineState();
};
