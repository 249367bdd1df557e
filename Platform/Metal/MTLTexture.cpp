/*
 * Stores a texture's pixels as rows of bytes and converts them to and from floating-point colours.
 * Storage is either allocated here or borrowed from an owner that the texture keeps alive. Bulk
 * copies check their region first and then move raw bytes, while sampling and the header's pixel
 * access go through per-format conversion. Every write obtains its bytes from the writable row(),
 * which marks the shared content state, and contentVersion() later turns that mark into a fresh
 * number.
 */
#include "Platform/Metal/MTLTexture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "Platform/Foundation/Log.h"

// Row lengths and pixel offsets are computed from this, so invalid gives a texture with zero bytes
// per pixel.
std::size_t MTLPixelFormatBytesPerPixel(MTLPixelFormat format) {
    switch (format) {
        case MTLPixelFormat::r8Unorm: return 1;
        case MTLPixelFormat::rgba8Unorm:
        case MTLPixelFormat::bgra8Unorm:
        case MTLPixelFormat::r32Float: return 4;
        case MTLPixelFormat::rgba32Float: return 16;
        case MTLPixelFormat::invalid: return 0;
    }
    return 0;
}

// The mipmapped flag is ignored and the level count stays 1. Usage keeps its shader-read default,
// so a caller that wants a render target sets it afterwards.
MTLTextureDescriptor MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormat format, std::size_t width,
                                                               std::size_t height, bool) {
    MTLTextureDescriptor descriptor;
    descriptor.pixelFormat = format;
    descriptor.width = width;
    descriptor.height = height;
    return descriptor;
}

namespace {

// Versions for all bytes from one count, so no two contents ever share a number.
std::uint64_t freshVersion() {
    static std::atomic<std::uint64_t> next{1};
    // Relaxed order is enough: the atomic increment alone makes the numbers unique, and no other
    // data is published through it.
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// Doubling leaves the lowest bit clear, so new content starts unmarked.
std::shared_ptr<MTLTexture::ContentState> MTLTexture::makeContentState() {
    return std::make_shared<ContentState>(freshVersion() * 2);
}

MTLTexture::MTLTexture(const MTLTextureDescriptor& descriptor)
    : format_(descriptor.pixelFormat),
      width_(descriptor.width),
      height_(descriptor.height),
      bytesPerRow_(descriptor.width * MTLPixelFormatBytesPerPixel(descriptor.pixelFormat)),
      bytesPerPixel_(MTLPixelFormatBytesPerPixel(descriptor.pixelFormat)),
      usage_(descriptor.usage),
      contentState_(makeContentState()) {
    // Zeroed by calloc, which takes fresh pages as they are: the first writer, often a parallel
    // clear or copy, faults them in on its own threads instead of this one.
    auto* bytes = static_cast<std::uint8_t*>(std::calloc(std::max<std::size_t>(1, bytesPerRow_ * height_), 1));
    // The request is for at least one byte, so null means failure even for a texture without
    // pixels.
    if (!bytes) throw std::bad_alloc();
    // The deleter must be free, to match calloc; it stays with the pointer when the type is erased
    // to void.
    owner_ = std::shared_ptr<std::uint8_t>(bytes, std::free);
    bytes_ = bytes;
}

MTLTexture::MTLTexture(const MTLTextureDescriptor& descriptor, std::shared_ptr<void> owner, std::uint8_t* bytes,
                       std::size_t bytesPerRow, std::shared_ptr<ContentState> contentState)
    : format_(descriptor.pixelFormat),
      width_(descriptor.width),
      height_(descriptor.height),
      bytesPerRow_(bytesPerRow),
      bytesPerPixel_(MTLPixelFormatBytesPerPixel(descriptor.pixelFormat)),
      usage_(descriptor.usage),
      owner_(std::move(owner)),
      bytes_(bytes),
      contentState_(contentState ? std::move(contentState) : makeContentState()) {
    // Longer rows are accepted, since row() steps by bytesPerRow_ and the padding is never counted
    // as pixels.
    if (bytesPerRow_ < width_ * bytesPerPixel_) fatalError("MTLTexture: rows shorter than the width");
}

// An odd state means writable rows were handed out since the last read. With state 15 (version 7,
// marked) and fresh number 9, 18 is stored and 9 returned; later calls see 18 and return 9 again.
// If the exchange fails, state is reloaded: when another reader has already cleared the mark, the
// loop ends and both report the same version.
std::uint64_t MTLTexture::contentVersion() const {
    std::uint64_t state = contentState_->load(std::memory_order_acquire);
    while (state & 1) {
        const std::uint64_t version = freshVersion();
        if (contentState_->compare_exchange_weak(state, version * 2, std::memory_order_acq_rel)) return version;
    }
    return state / 2;
}

namespace {

// Sizes are compared with what remains after the origin, because origin plus size could wrap
// around. For width 4, origin 3 and size 2, the test is 2 <= 1 and fails. An empty region at the
// far edge passes.
bool regionInside(const MTLRegion& region, std::size_t width, std::size_t height) {
    return region.origin.x <= width && region.size.width <= width - region.origin.x && region.origin.y <= height &&
           region.size.height <= height - region.origin.y;
}

}  // namespace

// bytesPerRow is the destination's stride, and bytes between its rows stay untouched. Reading uses
// the const row(), so the content version is kept.
void MTLTexture::getBytes(void* destination, std::size_t bytesPerRow, MTLRegion region, std::size_t) const {
    if (!regionInside(region, width_, height_)) fatalError("MTLTexture.getBytes: region outside the texture");
    const std::size_t rowBytes = region.size.width * bytesPerPixel_;
    auto* out = static_cast<std::uint8_t*>(destination);
    for (std::size_t y = 0; y < region.size.height; ++y) {
        std::memcpy(out + y * bytesPerRow, row(region.origin.y + y) + region.origin.x * bytesPerPixel_, rowBytes);
    }
}

// Bytes must already be in the texture's format; nothing is converted. Each row() call marks the
// content changed, even if the new bytes equal the old.
void MTLTexture::replace(MTLRegion region, std::size_t, const void* bytes, std::size_t bytesPerRow) {
    if (!regionInside(region, width_, height_)) fatalError("MTLTexture.replace: region outside the texture");
    const std::size_t rowBytes = region.size.width * bytesPerPixel_;
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t y = 0; y < region.size.height; ++y) {
        std::memcpy(row(region.origin.y + y) + region.origin.x * bytesPerPixel_, in + y * bytesPerRow, rowBytes);
    }
}

namespace {

constexpr float kInv255 = 1.0f / 255.0f;

// Channels a format lacks read as 0, and a missing alpha as 1. Float formats are copied out with
// memcpy because p is only a byte pointer.
inline simd_float4 readPixel(MTLPixelFormat format, const std::uint8_t* p) {
    switch (format) {
        case MTLPixelFormat::bgra8Unorm: return {p[2] * kInv255, p[1] * kInv255, p[0] * kInv255, p[3] * kInv255};
        case MTLPixelFormat::rgba8Unorm: return {p[0] * kInv255, p[1] * kInv255, p[2] * kInv255, p[3] * kInv255};
        case MTLPixelFormat::r8Unorm: return {p[0] * kInv255, 0, 0, 1};
        case MTLPixelFormat::r32Float: {
            float v;
            std::memcpy(&v, p, 4);
            return {v, 0, 0, 1};
        }
        case MTLPixelFormat::rgba32Float: {
            simd_float4 v;
            std::memcpy(&v, p, 16);
            return v;
        }
        case MTLPixelFormat::invalid: break;
    }
    return {};
}

inline std::uint8_t toUnorm8(float v) {
    // Written as a negation so that NaN also gives 0; converting NaN or an out-of-range float to
    // an integer is undefined.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    // Adding a half rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
    return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

// Single-channel formats keep red alone. Float formats store values unclamped, unlike the 8-bit
// ones.
inline void writePixel(MTLPixelFormat format, std::uint8_t* p, simd_float4 c) {
    switch (format) {
        case MTLPixelFormat::bgra8Unorm:
            p[0] = toUnorm8(c.z), p[1] = toUnorm8(c.y), p[2] = toUnorm8(c.x), p[3] = toUnorm8(c.w);
            return;
        case MTLPixelFormat::rgba8Unorm:
            p[0] = toUnorm8(c.x), p[1] = toUnorm8(c.y), p[2] = toUnorm8(c.z), p[3] = toUnorm8(c.w);
            return;
        case MTLPixelFormat::r8Unorm: p[0] = toUnorm8(c.x); return;
        case MTLPixelFormat::r32Float: std::memcpy(p, &c.x, 4); return;
        case MTLPixelFormat::rgba32Float: std::memcpy(p, &c, 16); return;
        case MTLPixelFormat::invalid: return;
    }
}

// Texel coordinate clamped into [-1, size]; NaN goes to -1.
inline float clampCoordinate(float t, std::size_t size) {
    if (!(t >= -1.0f)) return -1.0f;
    const float limit = static_cast<float>(size);
    return t > limit ? limit : t;
}

}  // namespace

// Reached from readAt() for formats other than bgra8Unorm, which the header converts inline; both
// must give equal results.
simd_float4 MTLTexture::readOther(const std::uint8_t* p) const { return readPixel(format_, p); }

void MTLTexture::writeOther(std::uint8_t* p, simd_float4 c) const { writePixel(format_, p, c); }

simd_float4 MTLTexture::sampleNearest(float u, float v) const {
    // Without texels the upper clamp bound below would be -1, under the lower bound 0, which
    // std::clamp does not allow.
    if (width_ == 0 || height_ == 0) return {};
    const float tx = clampCoordinate(u * static_cast<float>(width_), width_);
    const float ty = clampCoordinate(v * static_cast<float>(height_), height_);
    // The float is bounded before the cast, since a huge value would not fit a long. With width 4,
    // u = 1 gives texel 4, clamped to 3, and u = -0.1 gives -0.4, floored to -1 and clamped to 0.
    const long x = std::clamp(static_cast<long>(std::floor(tx)), 0L, static_cast<long>(width_) - 1);
    const long y = std::clamp(static_cast<long>(std::floor(ty)), 0L, static_cast<long>(height_) - 1);
    return readPixel(format_, row(static_cast<std::size_t>(y)) + static_cast<std::size_t>(x) * bytesPerPixel_);
}
