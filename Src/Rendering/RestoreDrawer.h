#pragma once
// Paints the picture as it was opened back over the current one under the brush.

#include <memory>

#include "Platform/Metal/Metal.h"

class RestoreDrawer {
public:
    virtual ~RestoreDrawer() = default;
    // One dab encoded into the caller's command buffer; neither commits nor waits.
    virtual void draw(const std::shared_ptr<MTLTexture>& openedPicture, const std::shared_ptr<MTLTexture>& temporary,
                      const std::shared_ptr<MTLTexture>& target, const std::shared_ptr<MTLCommandBuffer>& commandBuffer,
                      double x, double y, float size, float opacity);
    static const std::shared_ptr<MTLRenderPipelineState>& pipelineState();
};
