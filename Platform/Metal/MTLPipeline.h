/*
 * Descriptors gather a pipeline's functions and blend settings in fields that can be edited, and
 * the state classes freeze them into plain function pointers and values with read-only getters.
 * Draws and dispatches then read the state for each job without going back to the descriptor.
 */
#pragma once
// Render and compute pipeline descriptors and their states.

#include <memory>

#include "Platform/Metal/MTLLibrary.h"
#include "Platform/Metal/MTLTypes.h"

struct MTLRenderPipelineColorAttachmentDescriptor {
    MTLPixelFormat pixelFormat = MTLPixelFormat::invalid;
    // While this is false the factors and operations below have no effect. Their defaults, source
    // times one plus destination times zero, give the same plain overwrite.
    bool isBlendingEnabled = false;
    MTLBlendOperation rgbBlendOperation = MTLBlendOperation::add;
    MTLBlendOperation alphaBlendOperation = MTLBlendOperation::add;
    MTLBlendFactor sourceRGBBlendFactor = MTLBlendFactor::one;
    MTLBlendFactor sourceAlphaBlendFactor = MTLBlendFactor::one;
    MTLBlendFactor destinationRGBBlendFactor = MTLBlendFactor::zero;
    MTLBlendFactor destinationAlphaBlendFactor = MTLBlendFactor::zero;
};

struct MTLRenderPipelineDescriptor {
    // Both functions must be set before a state is built: its constructor dereferences them
    // without a null check.
    std::shared_ptr<MTLFunction> vertexFunction;
    std::shared_ptr<MTLFunction> fragmentFunction;
    MTLRenderPipelineColorAttachmentDescriptor colorAttachments[1];
    std::string label;
};

class MTLRenderPipelineState {
public:
    explicit MTLRenderPipelineState(const MTLRenderPipelineDescriptor& descriptor);

    MTLVertexFunctionPointer vertexFunction() const { return vertex_; }
    MTLFragmentFunctionPointer fragmentFunction() const { return fragment_; }
    int varyingCount() const { return varyingCount_; }
    const MTLRenderPipelineColorAttachmentDescriptor& colorAttachment() const { return attachment_; }

private:
    MTLVertexFunctionPointer vertex_;
    MTLFragmentFunctionPointer fragment_;
    int varyingCount_;
    MTLRenderPipelineColorAttachmentDescriptor attachment_;
};

class MTLComputePipelineState {
public:
    explicit MTLComputePipelineState(const MTLFunction& function);

    MTLKernelFunctionPointer kernel() const { return kernel_; }
    std::size_t maxTotalThreadsPerThreadgroup() const { return 1024; }
    std::size_t threadExecutionWidth() const { return 32; }

private:
    MTLKernelFunctionPointer kernel_;
};
