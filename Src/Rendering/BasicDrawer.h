#pragma once
// Copies a texture onto a target (or a drawable's texture) through a quad, with an opacity.

#include <memory>
#include <vector>

#include "Platform/Metal/Metal.h"

class BasicDrawer {
public:
    virtual ~BasicDrawer() = default;

    // Clears the target to transparent black first; commits only a command buffer it made.
    virtual void draw(const std::shared_ptr<MTLTexture>& source, const std::shared_ptr<MTLTexture>& target,
                      const std::shared_ptr<MTLDrawable>& drawable, const std::vector<float>& vertices = {},
                      const std::vector<float>& textureCoordinates = {},
                      const std::shared_ptr<MTLCommandBuffer>& commandBuffer = nullptr, float alpha = 1);

    // Built on the first draw of any instance; absent when building failed.
    static const std::shared_ptr<MTLRenderPipelineState>& pipelineState();
};
