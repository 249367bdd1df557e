#pragma once
// Blends a texture source-over onto what the target already holds.

#include <memory>
#include <vector>

#include "Platform/Metal/Metal.h"

class CombineImageDrawer {
public:
    virtual ~CombineImageDrawer() = default;

    virtual void draw(const std::shared_ptr<MTLTexture>& source, const std::shared_ptr<MTLTexture>& target,
                      const std::vector<float>& vertices = {}, const std::vector<float>& textureCoordinates = {});

    static const std::shared_ptr<MTLRenderPipelineState>& pipelineState();
};
