/*
 * Records render, compute and blit commands and hands them to the command buffer as work to run at
 * commit. Setters change a current state; each draw or dispatch copies that whole state into a
 * list, so later setters do not touch earlier commands. endEncoding passes the list on once and
 * does nothing when repeated, while destroying an encoder that never ended is fatal. Blits carry
 * no state: each copy is checked at the call and kept as a closure.
 */
#include "Platform/Metal/MTLCommandEncoder.h"

#include <algorithm>
#include <cstring>

#include "Platform/Foundation/Log.h"
#include "Platform/Metal/MTLCommandBuffer.h"
#include "Platform/Metal/MTLParallel.h"
#include "Platform/Metal/MTLRasterizer.h"

namespace {

constexpr std::size_t kMinBlitBandBytes = 64 * 1024;  // smaller copies are not worth waking the pool

// Returns the table entry by reference for the setters to overwrite; valid indices run from 0 to
// MTLMaxBindings - 1, and anything else is fatal.
template <typename T>
T& slot(T (&table)[MTLMaxBindings], std::size_t index) {
    if (index >= static_cast<std::size_t>(MTLMaxBindings)) fatalError("Metal binding index out of range");
    return table[index];
}

// An offset equal to the length passes and leaves a binding of length 0. A null buffer skips the
// check and yields a binding that counts as unbound.
MTLBufferBinding bufferBinding(std::shared_ptr<MTLBuffer> buffer, std::size_t offset) {
    MTLBufferBinding binding;
    if (buffer && offset > buffer->length()) fatalError("Metal buffer offset past its end");
    binding.buffer = std::move(buffer);
    binding.offset = offset;
    return binding;
}

// Copies the bytes now, so the caller may reuse its memory before the command buffer runs. A
// length of 0 gives a binding that isBound reports as unbound.
MTLBufferBinding bytesBinding(const void* bytes, std::size_t length) {
    MTLBufferBinding binding;
    const auto* begin = static_cast<const std::uint8_t*>(bytes);
    binding.bytes.assign(begin, begin + length);
    return binding;
}

}  // namespace

// A buffer's memory is looked up at each call and not copied, so later writes to the buffer are
// seen through the binding.
const void* MTLBufferBinding::pointer() const {
    if (buffer) return static_cast<const std::uint8_t*>(buffer->contents()) + offset;
    return bytes.empty() ? nullptr : bytes.data();
}

// Counts the bytes from the offset to the end: a 256-byte buffer bound at 64 gives 192. The
// subtraction does not wrap for bindings made by bufferBinding, which refuses larger offsets.
std::size_t MTLBufferBinding::length() const { return buffer ? buffer->length() - offset : bytes.size(); }

// Render encoder

MTLRenderCommandEncoder::MTLRenderCommandEncoder(std::shared_ptr<MTLCommandBuffer> commandBuffer,
                                                 const MTLRenderPassDescriptor& pass)
    : commandBuffer_(std::move(commandBuffer)), pass_(std::make_shared<Pass>()) {
    // Only colour attachment 0 is taken from the descriptor.
    pass_->attachment = pass.colorAttachments[0];
}

MTLRenderCommandEncoder::~MTLRenderCommandEncoder() {
    // The draws reach the command buffer only through endEncoding, so without it they would be
    // lost silently.
    if (!ended_) fatalError("Render command encoder released without endEncoding");
}

void MTLRenderCommandEncoder::setRenderPipelineState(std::shared_ptr<MTLRenderPipelineState> state) {
    state_.pipeline = std::move(state);
}

void MTLRenderCommandEncoder::setViewport(MTLViewport viewport) { state_.viewport = viewport; }

void MTLRenderCommandEncoder::setVertexBuffer(std::shared_ptr<MTLBuffer> buffer, std::size_t offset,
                                              std::size_t index) {
    slot(state_.vertexBuffers, index) = bufferBinding(std::move(buffer), offset);
}

void MTLRenderCommandEncoder::setVertexBytes(const void* bytes, std::size_t length, std::size_t index) {
    slot(state_.vertexBuffers, index) = bytesBinding(bytes, length);
}

void MTLRenderCommandEncoder::setFragmentBuffer(std::shared_ptr<MTLBuffer> buffer, std::size_t offset,
                                                std::size_t index) {
    slot(state_.fragmentBuffers, index) = bufferBinding(std::move(buffer), offset);
}

void MTLRenderCommandEncoder::setFragmentBytes(const void* bytes, std::size_t length, std::size_t index) {
    slot(state_.fragmentBuffers, index) = bytesBinding(bytes, length);
}

void MTLRenderCommandEncoder::setFragmentTexture(std::shared_ptr<MTLTexture> texture, std::size_t index) {
    slot(state_.fragmentTextures, index) = std::move(texture);
}

void MTLRenderCommandEncoder::drawPrimitives(MTLPrimitiveType type, std::size_t vertexStart, std::size_t vertexCount) {
    if (ended_) fatalError("Draw after endEncoding");
    if (!state_.pipeline) fatalError("Draw without a render pipeline state");
    // The copy holds references to the pipeline, buffers and textures, so they live on until the
    // pass has run even if the caller lets go. Buffer contents are not copied: writes made before
    // commit show in the draw.
    Draw draw = state_;
    draw.primitive = type;
    draw.vertexStart = vertexStart;
    draw.vertexCount = vertexCount;
    pass_->draws.push_back(std::move(draw));
}

void MTLRenderCommandEncoder::endEncoding() {
    if (ended_) return;
    ended_ = true;
    // Hands over the pass itself, not a copy; its draws are fixed from here, since drawPrimitives
    // refuses once ended_ is set.
    commandBuffer_->appendRenderPass(pass_);
}

// Compute encoder

MTLComputeCommandEncoder::MTLComputeCommandEncoder(std::shared_ptr<MTLCommandBuffer> commandBuffer)
    : commandBuffer_(std::move(commandBuffer)), dispatches_(std::make_shared<std::vector<Dispatch>>()) {}

MTLComputeCommandEncoder::~MTLComputeCommandEncoder() {
    if (!ended_) fatalError("Compute command encoder released without endEncoding");
}

void MTLComputeCommandEncoder::setComputePipelineState(std::shared_ptr<MTLComputePipelineState> state) {
    state_.pipeline = std::move(state);
}

void MTLComputeCommandEncoder::setTexture(std::shared_ptr<MTLTexture> texture, std::size_t index) {
    slot(state_.textures, index) = std::move(texture);
}

void MTLComputeCommandEncoder::setBuffer(std::shared_ptr<MTLBuffer> buffer, std::size_t offset, std::size_t index) {
    slot(state_.buffers, index) = bufferBinding(std::move(buffer), offset);
}

void MTLComputeCommandEncoder::setBytes(const void* bytes, std::size_t length, std::size_t index) {
    slot(state_.buffers, index) = bytesBinding(bytes, length);
}

// Turns groups into threads: 4 by 3 by 1 groups of 8 by 8 by 1 become a grid of 32 by 24 by 1.
void MTLComputeCommandEncoder::dispatchThreadgroups(MTLSize groups, MTLSize threadsPerGroup) {
    dispatchThreads({groups.width * threadsPerGroup.width, groups.height * threadsPerGroup.height,
                     groups.depth * threadsPerGroup.depth},
                    threadsPerGroup);
}

void MTLComputeCommandEncoder::dispatchThreads(MTLSize threadsPerGrid, MTLSize) {
    if (ended_) fatalError("Dispatch after endEncoding");
    if (!state_.pipeline) fatalError("Dispatch without a compute pipeline state");
    Dispatch dispatch = state_;
    dispatch.threadsPerGrid = threadsPerGrid;
    dispatches_->push_back(std::move(dispatch));
}

void MTLComputeCommandEncoder::endEncoding() {
    if (ended_) return;
    ended_ = true;
    auto dispatches = dispatches_;
    // The closure shares the list through its own pointer, so the encoder may be destroyed before
    // commit.
    commandBuffer_->appendWork([dispatches] {
        for (const auto& dispatch : *dispatches) MTLRasterizer::executeDispatch(dispatch);
    });
}

// Blit encoder

MTLBlitCommandEncoder::MTLBlitCommandEncoder(std::shared_ptr<MTLCommandBuffer> commandBuffer)
    : commandBuffer_(std::move(commandBuffer)) {}

MTLBlitCommandEncoder::~MTLBlitCommandEncoder() {
    if (!ended_) fatalError("Blit command encoder released without endEncoding");
}

void MTLBlitCommandEncoder::copy(std::shared_ptr<MTLTexture> source, std::shared_ptr<MTLTexture> destination) {
    if (!source || !destination) fatalError("Blit copy needs two textures");
    if (source->width() != destination->width() || source->height() != destination->height())
        fatalError("Blit copy between textures of different sizes");
    copy(source, MTLOrigin{}, MTLSize{source->width(), source->height(), 1}, destination, MTLOrigin{});
}

void MTLBlitCommandEncoder::copy(std::shared_ptr<MTLTexture> source, MTLOrigin sourceOrigin, MTLSize sourceSize,
                                 std::shared_ptr<MTLTexture> destination, MTLOrigin destinationOrigin) {
    if (!source || !destination) fatalError("Blit copy needs two textures");
    if (source->pixelFormat() != destination->pixelFormat()) fatalError("Blit copy between pixel formats");
    // Compares with a subtraction so that a huge size cannot overflow origin + size. With limit
    // 100 and origin 90, sizes up to 10 fit; the first test keeps limit - origin from wrapping
    // below zero.
    const auto fits = [](std::size_t origin, std::size_t size, std::size_t limit) {
        return origin <= limit && size <= limit - origin;
    };
    if (!fits(sourceOrigin.x, sourceSize.width, source->width()) ||
        !fits(sourceOrigin.y, sourceSize.height, source->height()) ||
        !fits(destinationOrigin.x, sourceSize.width, destination->width()) ||
        !fits(destinationOrigin.y, sourceSize.height, destination->height()))
        fatalError("Blit copy outside a texture");
    // Captures by value, so both textures stay alive, and their pixels are read when the command
    // buffer runs, not at this call.
    copies_.push_back([=] {
        const std::size_t bpp = source->bytesPerPixel(), rowBytes = sourceSize.width * bpp;
        const MTLTexture& from = *source;  // read only: its content stays as it was
        const auto copyRows = [&](int y0, int y1) {
            for (std::size_t y = std::size_t(y0); y < std::size_t(y1); ++y)
                std::memmove(destination->row(destinationOrigin.y + y) + destinationOrigin.x * bpp,
                             from.row(sourceOrigin.y + y) + sourceOrigin.x * bpp, rowBytes);
        };
        // Rows in bands on the pool, unless the texture is its own destination (bands could overlap).
        if (source == destination) return copyRows(0, int(sourceSize.height));
        // The third argument is a number of rows worth 64 KiB: 1024 pixels of 4 bytes make a
        // 4096-byte row, giving 16. The max avoids a division by zero when the region has no
        // width.
        MTLParallel::forRows(0, int(sourceSize.height), int(kMinBlitBandBytes / std::max<std::size_t>(1, rowBytes)),
                             copyRows);
    });
}

void MTLBlitCommandEncoder::endEncoding() {
    if (ended_) return;
    ended_ = true;
    // Moved out, so the closures and the textures they hold no longer depend on the encoder's
    // lifetime.
    auto copies = std::move(copies_);
    commandBuffer_->appendWork([copies] {
        for (const auto& copy : copies) copy();
    });
}
