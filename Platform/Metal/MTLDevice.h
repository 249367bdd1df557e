#pragma once
// The CPU device: makes queues, buffers, textures, libraries and pipelines.

#include <cstddef>
#include <memory>
#include <string>

#include "Platform/Metal/MTLBuffer.h"
#include "Platform/Metal/MTLLibrary.h"
#include "Platform/Metal/MTLPipeline.h"
#include "Platform/Metal/MTLTexture.h"

class MTLCommandQueue;

class MTLDevice : public std::enable_shared_from_this<MTLDevice> {
public:
    const std::string& name() const { return name_; }

    std::shared_ptr<MTLCommandQueue> makeCommandQueue();
    // The library of every registered shader function.
    std::shared_ptr<MTLLibrary> makeDefaultLibrary();

    std::shared_ptr<MTLBuffer> makeBuffer(const void* bytes, std::size_t length,
                                          std::uint32_t options = MTLResourceStorageModeShared);
    std::shared_ptr<MTLBuffer> makeBuffer(std::size_t length, std::uint32_t options = MTLResourceStorageModeShared);

    // Null for an empty, oversized or unsupported texture, as the GPU refuses them.
    std::shared_ptr<MTLTexture> makeTexture(const MTLTextureDescriptor& descriptor);

    // Null with a description in error when a function is missing or of the wrong kind.
    std::shared_ptr<MTLRenderPipelineState> makeRenderPipelineState(const MTLRenderPipelineDescriptor& descriptor,
                                                                    std::string& error);
    std::shared_ptr<MTLComputePipelineState> makeComputePipelineState(const std::shared_ptr<MTLFunction>& function,
                                                                      std::string& error);

    static constexpr std::size_t maxTextureSide = 16384;

private:
    std::string name_ = "Software Renderer";
};

// The one device of the process.
std::shared_ptr<MTLDevice> MTLCreateSystemDefaultDevice();
