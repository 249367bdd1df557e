#pragma once
// What every drawer shares: class-wide pipelines built once (a failure is printed and leaves
// the pipeline absent), render passes, the standard quad bindings and compute dispatches.

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Src/Rendering/TextureRegion.h"

enum class DrawerBlending { off, sourceOver, premultipliedOver };

namespace DrawerPipeline {

// Looks the fragment up in the default library; the vertex function is given.
std::shared_ptr<MTLRenderPipelineState> makeRender(const std::shared_ptr<MTLFunction>& vertexFunction,
                                                   const std::string& fragmentName, DrawerBlending blending);
std::shared_ptr<MTLRenderPipelineState> makeRender(const std::string& vertexName, const std::string& fragmentName,
                                                   DrawerBlending blending);
// Absent without a message when the kernel is missing; a build error is printed.
std::shared_ptr<MTLComputePipelineState> makeCompute(const std::string& kernelName);

// A render encoder on the target; a missing encoder is a broken invariant.
std::shared_ptr<MTLRenderCommandEncoder> beginPass(const std::shared_ptr<MTLCommandBuffer>& commandBuffer,
                                                   const std::shared_ptr<MTLTexture>& target, MTLLoadAction loadAction,
                                                   std::optional<MTLClearColor> clearColor = std::nullopt);
// Vertex buffers 0 and 1: the standard quad for empty arrays, else buffers made for this draw.
void bindQuad(MTLRenderCommandEncoder& encoder, const std::vector<float>& vertices,
              const std::vector<float>& textureCoordinates);
void drawQuad(MTLRenderCommandEncoder& encoder);
// One pass over the output (the last texture) in 16 x 16 groups, committed without waiting.
void dispatch(const std::shared_ptr<MTLComputePipelineState>& pipeline,
              std::initializer_list<std::shared_ptr<MTLTexture>> textures,
              const std::shared_ptr<MTLBuffer>& buffer = nullptr, const std::shared_ptr<MTLDrawable>& drawable = nullptr);
// A pass over the region of the output alone: the region is bound after the buffers, and the grid
// covers the region, which the kernel offsets its threads by.
void dispatchOverRegion(const std::shared_ptr<MTLComputePipelineState>& pipeline,
                        std::initializer_list<std::shared_ptr<MTLTexture>> textures,
                        std::initializer_list<std::shared_ptr<MTLBuffer>> buffers, const TextureRegion& region);
std::shared_ptr<MTLCommandBuffer> newCommandBuffer();

}  // namespace DrawerPipeline
