/*
 * Copies the function pointers, varying count and first colour attachment out of descriptors, so
 * later changes to a descriptor do not reach the state.
 */
#include "Platform/Metal/MTLPipeline.h"

MTLRenderPipelineState::MTLRenderPipelineState(const MTLRenderPipelineDescriptor& descriptor)
    : vertex_(descriptor.vertexFunction->vertex()),
      fragment_(descriptor.fragmentFunction->fragment()),
      varyingCount_(descriptor.vertexFunction->varyingCount()),
      attachment_(descriptor.colorAttachments[0]) {}

MTLComputePipelineState::MTLComputePipelineState(const MTLFunction& function) : kernel_(function.kernel()) {}
