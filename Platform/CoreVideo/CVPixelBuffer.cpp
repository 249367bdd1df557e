/*
 * Builds pixel buffers and wraps them as Metal textures that use the same memory, reporting
 * rejected arguments as CVReturn codes. A caller creates a buffer, creates a cache from a device,
 * then passes both to the texture function. The texture receives the buffer's address, row stride
 * and content state, so no pixels are copied.
 */
#include "Platform/CoreVideo/CVPixelBuffer.h"

#include <cstdlib>

#include "Platform/Metal/MTLDevice.h"

namespace {
// Rows aligned as Core Video aligns them, so callers must honour bytesPerRow.
constexpr std::size_t kRowAlignment = 64;
}  // namespace

// Rounds each row up to a multiple of 64 bytes: width 16 needs 64 and stays 64, while width 17
// needs 68 and becomes 128. A failed calloc leaves a null base address, which CVPixelBufferCreate
// turns into an error code.
CVPixelBuffer::CVPixelBuffer(std::size_t width, std::size_t height, OSType format)
    : width_(width),
      height_(height),
      bytesPerRow_((width * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment),
      format_(format),
      // Zeroed by calloc without touching fresh pages: whoever fills the buffer faults them in.
      bytes_(static_cast<std::uint8_t*>(std::calloc(bytesPerRow_ * height, 1)), std::free) {}

CVReturn CVPixelBufferCreate(const void*, std::size_t width, std::size_t height, OSType pixelFormatType,
                             const CVPixelBufferAttributes*, CVPixelBufferRef* pixelBufferOut) {
    if (pixelBufferOut == nullptr) return kCVReturnInvalidArgument;
    *pixelBufferOut = nullptr;
    if (pixelFormatType != kCVPixelFormatType_32BGRA) return kCVReturnInvalidPixelFormat;
    // Checked before the constructor multiplies the sides. With empty sizes excluded, a null
    // address afterwards can only mean that allocation failed.
    if (width == 0 || height == 0 || width > MTLDevice::maxTextureSide || height > MTLDevice::maxTextureSide)
        return kCVReturnInvalidSize;
    auto buffer = std::make_shared<CVPixelBuffer>(width, height, pixelFormatType);
    if (buffer->baseAddress() == nullptr) return kCVReturnAllocationFailed;
    *pixelBufferOut = std::move(buffer);
    return kCVReturnSuccess;
}

CVReturn CVMetalTextureCacheCreate(const void*, const void*, std::shared_ptr<MTLDevice> device, const void*,
                                   CVMetalTextureCacheRef* cacheOut) {
    // On this error a non-null cacheOut keeps its old value, whereas the other two create
    // functions clear their output first.
    if (cacheOut == nullptr || !device) return kCVReturnInvalidArgument;
    *cacheOut = std::make_shared<CVMetalTextureCache>(std::move(device));
    return kCVReturnSuccess;
}

CVReturn CVMetalTextureCacheCreateTextureFromImage(const void*, const CVMetalTextureCacheRef& cache,
                                                   const CVPixelBufferRef& image, const void*,
                                                   MTLPixelFormat pixelFormat, std::size_t width, std::size_t height,
                                                   std::size_t planeIndex, CVMetalTextureRef* textureOut) {
    if (textureOut == nullptr) return kCVReturnInvalidArgument;
    *textureOut = nullptr;
    if (!cache || !image || planeIndex != 0) return kCVReturnInvalidArgument;
    if (pixelFormat != MTLPixelFormat::bgra8Unorm) return kCVReturnInvalidPixelFormat;
    // The texture must cover the whole image; a cropped or scaled view is refused.
    if (width != image->width() || height != image->height()) return kCVReturnInvalidSize;
    MTLTextureDescriptor descriptor =
        MTLTextureDescriptor::texture2DDescriptor(pixelFormat, width, height, false);
    descriptor.usage = MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite | MTLTextureUsageRenderTarget;
    // The image's own stride goes along because rows may end in padding.
    auto texture = std::make_shared<MTLTexture>(descriptor, image, image->baseAddress(), image->bytesPerRow(),
                                                image->contentState());
    *textureOut = std::make_shared<CVMetalTexture>(std::move(texture));
    return kCVReturnSuccess;
}
