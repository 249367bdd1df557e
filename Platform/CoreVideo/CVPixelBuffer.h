/*
 * Holds the buffer, texture and cache types behind shared pointers, so releasing a reference is
 * enough to free them. Pixel memory belongs to the buffer, and a texture made from it works on
 * that same memory together with a shared content state. Create functions hand results back
 * through an out parameter and return a status, while the small accessors read straight from the
 * objects.
 */
#pragma once
// Core Video pixel buffers (32-bit BGRA) and the Metal texture cache that shows one as a texture
// without copying.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Platform/Metal/MTLTexture.h"

class MTLDevice;

using CVReturn = std::int32_t;
// Success is zero and every failure below is negative, so callers can compare against this one
// value.
constexpr CVReturn kCVReturnSuccess = 0;
constexpr CVReturn kCVReturnInvalidArgument = -6661;
constexpr CVReturn kCVReturnAllocationFailed = -6662;
constexpr CVReturn kCVReturnInvalidPixelFormat = -6680;
constexpr CVReturn kCVReturnInvalidSize = -6681;

using OSType = std::uint32_t;
constexpr OSType kCVPixelFormatType_32BGRA = 0x42475241;  // 'BGRA'

// The attributes the application passes, in the order it passes them.
struct CVPixelBufferAttributes {
    bool cgImageCompatibility = false;
    bool cgBitmapContextCompatibility = false;
    bool metalCompatibility = false;
};

// One allocation of bytesPerRow times height bytes, with its size fixed at construction. Pixel (x,
// y) starts at baseAddress + y * bytesPerRow + x * 4; using width * 4 as the stride would land in
// the padding for many widths.
class CVPixelBuffer {
public:
    // Does no checking of sizes or format; CVPixelBufferCreate does that before it calls this.
    CVPixelBuffer(std::size_t width, std::size_t height, OSType format);

    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }
    std::size_t bytesPerRow() const { return bytesPerRow_; }
    OSType pixelFormatType() const { return format_; }
    // Null when the allocation failed, which can be seen only on a buffer constructed directly,
    // since CVPixelBufferCreate does not hand one out.
    std::uint8_t* baseAddress() { return bytes_.get(); }
    const std::uint8_t* baseAddress() const { return bytes_.get(); }
    // Shares ownership of the bytes, so they outlive the buffer for as long as the returned
    // pointer is held.
    std::shared_ptr<std::uint8_t> storage() const { return bytes_; }
    // Kept with the bytes: every texture made over the buffer sees the others' writes.
    const std::shared_ptr<MTLTexture::ContentState>& contentState() const { return contentState_; }

private:
    // Must stay declared before bytes_: members are initialised in declaration order, and the
    // allocation size is computed from bytesPerRow_.
    std::size_t width_, height_, bytesPerRow_;
    OSType format_;
    std::shared_ptr<std::uint8_t> bytes_;
    std::shared_ptr<MTLTexture::ContentState> contentState_ = MTLTexture::makeContentState();
};

using CVPixelBufferRef = std::shared_ptr<CVPixelBuffer>;

// The allocator and attributes are ignored. Once the out pointer itself is accepted, any error
// code leaves it holding null, so an earlier buffer stored there is released.
CVReturn CVPixelBufferCreate(const void* allocator, std::size_t width, std::size_t height, OSType pixelFormatType,
                             const CVPixelBufferAttributes* attributes, CVPixelBufferRef* pixelBufferOut);
// This and the next three accessors dereference the reference directly, so it must not be null.
inline std::size_t CVPixelBufferGetWidth(const CVPixelBufferRef& buffer) { return buffer->width(); }
inline std::size_t CVPixelBufferGetHeight(const CVPixelBufferRef& buffer) { return buffer->height(); }
inline std::size_t CVPixelBufferGetBytesPerRow(const CVPixelBufferRef& buffer) { return buffer->bytesPerRow(); }
inline void* CVPixelBufferGetBaseAddress(const CVPixelBufferRef& buffer) { return buffer->baseAddress(); }
// Memory is always CPU addressable; locking only marks intent.
inline CVReturn CVPixelBufferLockBaseAddress(const CVPixelBufferRef&, std::uint64_t) { return kCVReturnSuccess; }
inline CVReturn CVPixelBufferUnlockBaseAddress(const CVPixelBufferRef&, std::uint64_t) { return kCVReturnSuccess; }

// A texture made from a pixel buffer: it keeps the buffer's memory alive.
class CVMetalTexture {
public:
    explicit CVMetalTexture(std::shared_ptr<MTLTexture> texture) : texture_(std::move(texture)) {}
    const std::shared_ptr<MTLTexture>& texture() const { return texture_; }

private:
    std::shared_ptr<MTLTexture> texture_;
};
using CVMetalTextureRef = std::shared_ptr<CVMetalTexture>;

// Keeps only the device and remembers no textures: each request builds a new texture object, even
// for the same image.
class CVMetalTextureCache {
public:
    explicit CVMetalTextureCache(std::shared_ptr<MTLDevice> device) : device_(std::move(device)) {}
    const std::shared_ptr<MTLDevice>& device() const { return device_; }

private:
    std::shared_ptr<MTLDevice> device_;
};
using CVMetalTextureCacheRef = std::shared_ptr<CVMetalTextureCache>;

CVReturn CVMetalTextureCacheCreate(const void* allocator, const void* cacheAttributes,
                                   std::shared_ptr<MTLDevice> device, const void* textureAttributes,
                                   CVMetalTextureCacheRef* cacheOut);
// Accepts plane 0 only, in bgra8Unorm, with the image's exact width and height. The cache must be
// non-null, but its device is not consulted.
CVReturn CVMetalTextureCacheCreateTextureFromImage(const void* allocator, const CVMetalTextureCacheRef& cache,
                                                   const CVPixelBufferRef& image, const void* textureAttributes,
                                                   MTLPixelFormat pixelFormat, std::size_t width, std::size_t height,
                                                   std::size_t planeIndex, CVMetalTextureRef* textureOut);
// A null reference gives a null texture, unlike the pixel buffer accessors above.
inline std::shared_ptr<MTLTexture> CVMetalTextureGetTexture(const CVMetalTextureRef& texture) {
    return texture ? texture->texture() : nullptr;
}
