#pragma once
// The double-exposure blend: the person cut-out with the placed, faded overlay.

#include <memory>
#include <vector>

#include "Platform/Metal/Metal.h"

class DoubleExpoMetalDrawer {
public:
    virtual ~DoubleExpoMetalDrawer() = default;

    // One pass into the target; nothing at all when the pipeline could not be built.
    virtual void draw(const std::shared_ptr<MTLTexture>& cutout, const std::shared_ptr<MTLTexture>& overlay,
                      const std::shared_ptr<MTLTexture>& target, const std::vector<float>& vertices = {},
                      const std::vector<float>& textureCoordinates = {});

    static const std::shared_ptr<MTLRenderPipelineState>& pipelineState();
};
