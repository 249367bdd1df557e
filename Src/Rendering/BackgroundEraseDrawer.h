#pragma once
// Cuts the person out: the picture where the person mask is white, transparent where black.

#include <memory>

#include "Platform/Metal/Metal.h"

class BackgroundEraseDrawer {
public:
    virtual ~BackgroundEraseDrawer() = default;
    virtual void draw(const std::shared_ptr<MTLTexture>& image, const std::shared_ptr<MTLTexture>& mask,
                      const std::shared_ptr<MTLTexture>& output);
    static const std::shared_ptr<MTLComputePipelineState>& pipelineState();
};
