#pragma once
// A texture: a 2D array of pixels in CPU memory, owned or borrowed (a Core Video pixel buffer).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Platform/Metal/MTLTypes.h"

struct MTLTextureDescriptor {
    MTLPixelFormat pixelFormat = MTLPixelFormat::rgba8Unorm;
    std::size_t width = 1;
    std::size_t height = 1;
    std::size_t mipmapLevelCount = 1;
    std::uint32_t usage = MTLTextureUsageShaderRead;

    static MTLTextureDescriptor texture2DDescriptor(MTLPixelFormat format, std::size_t width, std::size_t height,
                                                    bool mipmapped);
};

class MTLTexture {
public:
    // Which content some bytes hold (see contentVersion): kept with the bytes, so that every
    // texture over them shares it.
    using ContentState = std::atomic<std::uint64_t>;
    static std::shared_ptr<ContentState> makeContentState();

    // Owns fresh zeroed storage.
    explicit MTLTexture(const MTLTextureDescriptor& descriptor);
    // Borrows storage kept alive by owner (rows of bytesPerRow bytes), with the content state kept
    // with that storage; a fresh one when only this texture shows it.
    MTLTexture(const MTLTextureDescriptor& descriptor, std::shared_ptr<void> owner, std::uint8_t* bytes,
               std::size_t bytesPerRow, std::shared_ptr<ContentState> contentState = nullptr);

    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }
    std::size_t depth() const { return 1; }
    std::size_t mipmapLevelCount() const { return 1; }
    std::size_t arrayLength() const { return 1; }
    MTLPixelFormat pixelFormat() const { return format_; }
    std::uint32_t usage() const { return usage_; }
    std::size_t bytesPerRow() const { return bytesPerRow_; }
    std::size_t bytesPerPixel() const { return bytesPerPixel_; }

    void getBytes(void* destination, std::size_t bytesPerRow, MTLRegion region, std::size_t mipmapLevel) const;
    void replace(MTLRegion region, std::size_t mipmapLevel, const void* bytes, std::size_t bytesPerRow);

    // Direct row access for shaders and encoders. The writable rows are the one way to the bytes
    // for every write (passes, blits, replace, write()): handing them out marks the content changed.
    std::uint8_t* row(std::size_t y) {
        // Read first: once marked, writers on many threads leave the flag's cache line shared.
        std::atomic<std::uint64_t>& state = *contentState_;
        if (!(state.load(std::memory_order_relaxed) & 1)) state.fetch_or(1, std::memory_order_relaxed);
        return bytes_ + y * bytesPerRow_;
    }
    const std::uint8_t* row(std::size_t y) const { return bytes_ + y * bytesPerRow_; }

    // Which content the texture holds: another number after writable rows were handed out since
    // it was last read, so a copy of the bytes kept with it is known to be current. The numbers
    // come from one increasing count for all bytes, so a texture assigned another shows a number
    // it never showed for other content. Read it while nothing writes (between command buffers).
    // A borrowed storage's owner writing through its own pointer is not seen.
    std::uint64_t contentVersion() const;

    // Pixel (x, y) as red, green, blue, alpha in 0..1; transparent black outside the texture.
    simd_float4 read(long x, long y) const {
        if (x < 0 || y < 0 || static_cast<std::size_t>(x) >= width_ || static_cast<std::size_t>(y) >= height_) return {};
        return readAt(row(static_cast<std::size_t>(y)) + static_cast<std::size_t>(x) * bytesPerPixel_);
    }
    // Writes one pixel; writes outside the texture are dropped, as on the GPU.
    void write(simd_float4 color, long x, long y) {
        if (x < 0 || y < 0 || static_cast<std::size_t>(x) >= width_ || static_cast<std::size_t>(y) >= height_) return;
        writeAt(row(static_cast<std::size_t>(y)) + static_cast<std::size_t>(x) * bytesPerPixel_, color);
    }
    // Samples at normalised (u, v) with clamp to edge; linear or nearest filtering.
    simd_float4 sampleLinear(float u, float v) const {
        if (width_ == 0 || height_ == 0) return {};
        int x0, x1, y0, y1;
        float fx, fy;
        texelPair(u * static_cast<float>(width_) - 0.5f, width_, x0, x1, fx);
        texelPair(v * static_cast<float>(height_) - 0.5f, height_, y0, y1, fy);
        const std::uint8_t* r0 = row(static_cast<std::size_t>(y0));
        const std::uint8_t* r1 = row(static_cast<std::size_t>(y1));
        const std::size_t bpp = bytesPerPixel_;
        const simd_float4 a = readAt(r0 + x0 * bpp), b = readAt(r0 + x1 * bpp);
        const simd_float4 c = readAt(r1 + x0 * bpp), d = readAt(r1 + x1 * bpp);
        const float wa = (1 - fx) * (1 - fy), wb = fx * (1 - fy), wc = (1 - fx) * fy, wd = fx * fy;
        return {a.x * wa + b.x * wb + c.x * wc + d.x * wd, a.y * wa + b.y * wb + c.y * wc + d.y * wd,
                a.z * wa + b.z * wb + c.z * wc + d.z * wd, a.w * wa + b.w * wb + c.w * wc + d.w * wd};
    }
    simd_float4 sampleNearest(float u, float v) const;

    // The pixel at p (inside this texture) in and out of the texture's format.
    simd_float4 readAt(const std::uint8_t* p) const {
        if (format_ == MTLPixelFormat::bgra8Unorm) {
            constexpr float k = 1.0f / 255.0f;
            return {p[2] * k, p[1] * k, p[0] * k, p[3] * k};
        }
        return readOther(p);
    }
    void writeAt(std::uint8_t* p, simd_float4 c) {
        if (format_ == MTLPixelFormat::bgra8Unorm) {
            p[0] = unorm8(c.z), p[1] = unorm8(c.y), p[2] = unorm8(c.x), p[3] = unorm8(c.w);
            return;
        }
        writeOther(p, c);
    }
    static std::uint8_t unorm8(float v) {
        if (!(v > 0.0f)) return 0;
        if (v >= 1.0f) return 255;
        return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
    }

private:
    // The two texels around texel coordinate t, clamped to the edge, and the weight of the second.
    static void texelPair(float t, std::size_t size, int& first, int& second, float& fraction) {
        const float limit = static_cast<float>(size);
        if (!(t >= -1.0f)) t = -1.0f;  // also catches NaN
        if (t > limit) t = limit;
        const int whole = static_cast<int>(t + 1.0f) - 1;  // floor for t >= -1
        fraction = t - static_cast<float>(whole);
        const int last = static_cast<int>(size) - 1;
        first = whole < 0 ? 0 : (whole > last ? last : whole);
        second = whole + 1 < 0 ? 0 : (whole + 1 > last ? last : whole + 1);
    }
    simd_float4 readOther(const std::uint8_t* p) const;
    void writeOther(std::uint8_t* p, simd_float4 c) const;

    MTLPixelFormat format_;
    std::size_t width_, height_, bytesPerRow_, bytesPerPixel_;
    std::uint32_t usage_;
    std::shared_ptr<void> owner_;
    std::uint8_t* bytes_;
    // Twice the version, plus one while rows handed out since it was read may have changed it;
    // shared by every texture over the same bytes.
    std::shared_ptr<ContentState> contentState_;
};
