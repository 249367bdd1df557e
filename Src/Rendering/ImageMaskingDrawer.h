#pragma once
// Removes the erased area: the picture where the erase mask is black, transparent where white.

#include <memory>

#include "Platform/Metal/Metal.h"

class ImageMaskingDrawer {
public:
    virtual ~ImageMaskingDrawer() = default;
    virtual void draw(const std::shared_ptr<MTLTexture>& image, const std::shared_ptr<MTLTexture>& mask,
                      const std::shared_ptr<MTLTexture>& output);
    static const std::shared_ptr<MTLComputePipelineState>& pipelineState();
};
