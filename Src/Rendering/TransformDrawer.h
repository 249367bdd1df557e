#pragma once
// Draws a texture through a 4 x 4 layer matrix (the double-exposure overlay's placement).

#include <memory>
#include <vector>

#include "Platform/GLKit/GLKMath.h"
#include "Platform/Metal/Metal.h"

class TransformDrawer {
public:
    // Clears to opaque black; a missing pipeline is a broken invariant. Commits only its own buffer.
    void draw(const std::shared_ptr<MTLTexture>& source, const GLKMatrix4& matrix,
              const std::shared_ptr<MTLTexture>& target, const std::vector<float>& vertices = {},
              const std::vector<float>& textureCoordinates = {},
              const std::shared_ptr<MTLCommandBuffer>& commandBuffer = nullptr);
    // The placement pass alone, into commandBuffer: the target loaded as loadAction says (a clear is
    // opaque black), and the source's texels read from texelBlocks (copyToTexelBlocks) when given.
    static void encode(const std::shared_ptr<MTLCommandBuffer>& commandBuffer,
                       const std::shared_ptr<MTLTexture>& source, const GLKMatrix4& matrix,
                       const std::shared_ptr<MTLTexture>& target, MTLLoadAction loadAction,
                       const std::shared_ptr<MTLBuffer>& texelBlocks = nullptr, const std::vector<float>& vertices = {},
                       const std::vector<float>& textureCoordinates = {});

    static const std::shared_ptr<MTLRenderPipelineState>& pipelineState();
};
