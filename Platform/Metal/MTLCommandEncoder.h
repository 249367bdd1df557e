/*
 * Declares the three encoders and the records they build up. Each encoder keeps its command buffer
 * alive and has an ended flag; the render and compute ones also hold a current state of the same
 * type as the record they append. Set the state first, then record commands, call endEncoding, and
 * only then commit, because appending to a committed buffer is fatal.
 */
#pragma once
// Render, compute and blit encoders. They record their commands; the recorded pass runs when
// its command buffer is committed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Metal/MTLBuffer.h"
#include "Platform/Metal/MTLPipeline.h"
#include "Platform/Metal/MTLRenderPass.h"
#include "Platform/Metal/MTLShaderTypes.h"
#include "Platform/Metal/MTLTexture.h"

class MTLCommandBuffer;

// A buffer binding, or bytes copied in at the call (setVertexBytes and friends).
struct MTLBufferBinding {
    // When set, it takes precedence over bytes in pointer and length. The setters replace the
    // whole binding, so they fill one or the other.
    std::shared_ptr<MTLBuffer> buffer;
    // Counted in bytes from the start of buffer; it does not apply to bytes.
    std::size_t offset = 0;
    std::vector<std::uint8_t> bytes;

    bool isBound() const { return buffer != nullptr || !bytes.empty(); }
    const void* pointer() const;
    std::size_t length() const;
};

class MTLRenderCommandEncoder {
public:
    MTLRenderCommandEncoder(std::shared_ptr<MTLCommandBuffer> commandBuffer, const MTLRenderPassDescriptor& pass);
    ~MTLRenderCommandEncoder();

    void setRenderPipelineState(std::shared_ptr<MTLRenderPipelineState> state);
    void setViewport(MTLViewport viewport);
    void setVertexBuffer(std::shared_ptr<MTLBuffer> buffer, std::size_t offset, std::size_t index);
    void setVertexBytes(const void* bytes, std::size_t length, std::size_t index);
    void setFragmentBuffer(std::shared_ptr<MTLBuffer> buffer, std::size_t offset, std::size_t index);
    void setFragmentBytes(const void* bytes, std::size_t length, std::size_t index);
    void setFragmentTexture(std::shared_ptr<MTLTexture> texture, std::size_t index);
    void drawPrimitives(MTLPrimitiveType type, std::size_t vertexStart, std::size_t vertexCount);
    void endEncoding();

    // One recorded draw, and also the type of the state the setters change. The primitive and
    // vertex range are filled in by drawPrimitives on the copy.
    struct Draw {
        std::shared_ptr<MTLRenderPipelineState> pipeline;
        // Empty until setViewport is called, so an unset viewport can be told from a set one.
        std::optional<MTLViewport> viewport;
        MTLBufferBinding vertexBuffers[MTLMaxBindings];
        MTLBufferBinding fragmentBuffers[MTLMaxBindings];
        std::shared_ptr<MTLTexture> fragmentTextures[MTLMaxBindings];
        MTLPrimitiveType primitive = MTLPrimitiveType::triangleStrip;
        std::size_t vertexStart = 0, vertexCount = 0;
    };
    // A pass without draws is handed over too, since endEncoding does not look at the list.
    struct Pass {
        MTLRenderPassColorAttachmentDescriptor attachment;
        std::vector<Draw> draws;
    };

private:
    std::shared_ptr<MTLCommandBuffer> commandBuffer_;
    std::shared_ptr<Pass> pass_;
    // Carries over from draw to draw: a binding stays until its slot is set again.
    Draw state_;
    bool ended_ = false;
};

class MTLComputeCommandEncoder {
public:
    explicit MTLComputeCommandEncoder(std::shared_ptr<MTLCommandBuffer> commandBuffer);
    ~MTLComputeCommandEncoder();

    void setComputePipelineState(std::shared_ptr<MTLComputePipelineState> state);
    void setTexture(std::shared_ptr<MTLTexture> texture, std::size_t index);
    void setBuffer(std::shared_ptr<MTLBuffer> buffer, std::size_t offset, std::size_t index);
    void setBytes(const void* bytes, std::size_t length, std::size_t index);
    void dispatchThreadgroups(MTLSize threadgroupsPerGrid, MTLSize threadsPerThreadgroup);
    // The second size is ignored; only the grid is recorded.
    void dispatchThreads(MTLSize threadsPerGrid, MTLSize threadsPerThreadgroup);
    void endEncoding();

    struct Dispatch {
        std::shared_ptr<MTLComputePipelineState> pipeline;
        std::shared_ptr<MTLTexture> textures[MTLMaxBindings];
        MTLBufferBinding buffers[MTLMaxBindings];
        MTLSize threadsPerGrid;
    };

private:
    std::shared_ptr<MTLCommandBuffer> commandBuffer_;
    // Shared so that the work left with the command buffer keeps the list after the encoder is
    // gone.
    std::shared_ptr<std::vector<Dispatch>> dispatches_;
    Dispatch state_;
    bool ended_ = false;
};

class MTLBlitCommandEncoder {
public:
    explicit MTLBlitCommandEncoder(std::shared_ptr<MTLCommandBuffer> commandBuffer);
    ~MTLBlitCommandEncoder();

    // Copies the whole source into a destination of the same size and format.
    void copy(std::shared_ptr<MTLTexture> source, std::shared_ptr<MTLTexture> destination);
    // Copies a region of the source to an origin of the destination (same format).
    void copy(std::shared_ptr<MTLTexture> source, MTLOrigin sourceOrigin, MTLSize sourceSize,
              std::shared_ptr<MTLTexture> destination, MTLOrigin destinationOrigin);
    void endEncoding();

private:
    std::shared_ptr<MTLCommandBuffer> commandBuffer_;
    // Run in the order recorded, as a later copy may read what an earlier one wrote.
    std::vector<std::function<void()>> copies_;
    bool ended_ = false;
};
