/*
 * Creates the Metal objects of the CPU device, mostly by checking a request and then constructing
 * a shared object. A request refused by these checks returns null, with a message in error for
 * pipelines. Queues hold the device by shared pointer, so the device must itself be owned by one,
 * as the default device is.
 */
#include "Platform/Metal/MTLDevice.h"

#include "Platform/Metal/MTLCommandQueue.h"

std::shared_ptr<MTLDevice> MTLCreateSystemDefaultDevice() {
    // Initialised once even when threads race here, then shared by later callers.
    static const std::shared_ptr<MTLDevice> device = std::make_shared<MTLDevice>();
    return device;
}

std::shared_ptr<MTLCommandQueue> MTLDevice::makeCommandQueue() {
    return std::make_shared<MTLCommandQueue>(shared_from_this());
}

std::shared_ptr<MTLLibrary> MTLDevice::makeDefaultLibrary() { return std::make_shared<MTLLibrary>(); }

std::shared_ptr<MTLBuffer> MTLDevice::makeBuffer(const void* bytes, std::size_t length, std::uint32_t) {
    if (length == 0) return nullptr;
    return std::make_shared<MTLBuffer>(bytes, length);
}

std::shared_ptr<MTLBuffer> MTLDevice::makeBuffer(std::size_t length, std::uint32_t) {
    if (length == 0) return nullptr;
    return std::make_shared<MTLBuffer>(length);
}

std::shared_ptr<MTLTexture> MTLDevice::makeTexture(const MTLTextureDescriptor& descriptor) {
    if (descriptor.width == 0 || descriptor.height == 0) return nullptr;
    // A side of exactly 16384 passes; 16385 is refused.
    if (descriptor.width > maxTextureSide || descriptor.height > maxTextureSide) return nullptr;
    if (MTLPixelFormatBytesPerPixel(descriptor.pixelFormat) == 0) return nullptr;
    return std::make_shared<MTLTexture>(descriptor);
}

namespace {

// Limits what a render pipeline may target. makeTexture asks only for a non-zero pixel size, so it
// may accept a format refused here.
bool supportsRendering(MTLPixelFormat format) {
    return format == MTLPixelFormat::bgra8Unorm || format == MTLPixelFormat::rgba8Unorm;
}

}  // namespace

std::shared_ptr<MTLRenderPipelineState> MTLDevice::makeRenderPipelineState(
    const MTLRenderPipelineDescriptor& descriptor, std::string& error) {
    // vertex() is also null for a function of another kind, so a fragment function passed here
    // fails with this same message.
    if (!descriptor.vertexFunction || descriptor.vertexFunction->vertex() == nullptr) {
        error = "Render pipeline has no vertex function";
        return nullptr;
    }
    if (!descriptor.fragmentFunction || descriptor.fragmentFunction->fragment() == nullptr) {
        error = "Render pipeline has no fragment function";
        return nullptr;
    }
    if (!supportsRendering(descriptor.colorAttachments[0].pixelFormat)) {
        error = "Colour attachment 0 has no renderable pixel format";
        return nullptr;
    }
    return std::make_shared<MTLRenderPipelineState>(descriptor);
}

std::shared_ptr<MTLComputePipelineState> MTLDevice::makeComputePipelineState(
    const std::shared_ptr<MTLFunction>& function, std::string& error) {
    if (!function || function->kernel() == nullptr) {
        error = "Compute pipeline needs a kernel function";
        return nullptr;
    }
    return std::make_shared<MTLComputePipelineState>(*function);
}
