/*
 * Samples a bgra8Unorm texture bilinearly along a span and writes one four-byte pixel per step.
 * bilinearRow gives multiples of eight pixels to the wide routine when it can, then continues in
 * fours and finishes through a small buffer. Texels come either from the texture's rows or from a
 * copy in square blocks, which keeps vertical neighbours close in memory; texelBlocksLength sizes
 * that copy and copyToTexelBlocks must fill it before it is sampled.
 */
#include "Src/Rendering/Shaders/BilinearRow.h"

#include <algorithm>
#include <cstring>

#include "Platform/Metal/MTLParallel.h"
#include "Src/Rendering/Shaders/BilinearRowWide.h"

namespace shader {

#if defined(__x86_64__)
bool bilinearRowWideAvailable() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

namespace {

typedef float Floats __attribute__((vector_size(16)));
typedef int Ints __attribute__((vector_size(16)));
typedef unsigned Words __attribute__((vector_size(16)));

// One axis of four samples: MTLTexture's texelPair lane by lane.
struct Axis {
    Ints first, second;
    Floats fraction;
};

// Gives the two neighbouring texel indices and the weight of the second. Limiting t to [-1, size]
// keeps the conversion to int in range.
Axis texelPairs(Floats t, int size) {
    const Floats low = {-1, -1, -1, -1};
    const float limitValue = static_cast<float>(size);
    const Floats limit = {limitValue, limitValue, limitValue, limitValue};
    t = t >= low ? t : low;  // also catches NaN
    t = t > limit ? limit : t;
    // Conversion truncates towards zero; adding 1 first makes the value non-negative, so the
    // result is a floor. For t = -0.5 this gives -1 with a fraction of 0.5, and both indices then
    // clamp to texel 0.
    const Ints whole = __builtin_convertvector(t + 1.0f, Ints) - 1;
    const Ints zero = {0, 0, 0, 0}, last = {size - 1, size - 1, size - 1, size - 1};
    const Ints next = whole + 1;
    return {whole < zero ? zero : (whole > last ? last : whole), next < zero ? zero : (next > last ? last : next),
            t - __builtin_convertvector(whole, Floats)};
}

inline Floats channel(Words texels, int byte) {
    return __builtin_convertvector(Ints((texels >> (8 * byte)) & 255), Floats) * (1.0f / 255.0f);
}

inline Words toBytes(Floats v, int byte) {
    const Floats zero = {0, 0, 0, 0}, one = {1, 1, 1, 1};
    // A NaN fails this comparison and becomes 0. The half added below rounds to nearest: 0.5 gives
    // 128.
    v = v > zero ? v : zero;
    v = v < one ? v : one;
    return Words(__builtin_convertvector(v * 255.0f + 0.5f, Ints)) << (8 * byte);
}

int blocksAcross(std::size_t width) { return static_cast<int>((width + kTexelBlock - 1) / kTexelBlock); }

// Texel (x, y) of a texture or of its copy in blocks.
struct Texels {
    const MTLTexture& texture;
    const std::uint8_t* blocks;
    const std::uint8_t* at(int x, int y) const {
        if (!blocks) return texture.row(static_cast<std::size_t>(y)) + x * 4;
        // Whole blocks before this one, then rows and columns inside it. If the block side were 4,
        // texel (5, 2) would lie in block 1 at index 16 + 8 + 1 = 25, byte 100.
        const std::size_t block = std::size_t(y / kTexelBlock) * blocksAcross(texture.width()) + x / kTexelBlock;
        return blocks + (block * kTexelBlock * kTexelBlock + (y % kTexelBlock) * kTexelBlock + x % kTexelBlock) * 4;
    }
};

// Pixels i .. i + 3 of the span into out (16 bytes); lanes past the span read clamped texels.
void sampleFour(const Texels& texels, const MTLFragmentSpan& span, int i, std::uint8_t* out) {
    const MTLTexture& texture = texels.texture;
    // Positions come from the pixel index rather than from a running sum, so rounding errors do
    // not build up along the span.
    const Floats lane = {float(i), float(i + 1), float(i + 2), float(i + 3)};
    const Floats u = span.varyings[0] + span.steps[0] * lane, v = span.varyings[1] + span.steps[1] * lane;
    const int width = static_cast<int>(texture.width()), height = static_cast<int>(texture.height());
    // Texel centres lie at halves: u = 0.5 over 4 texels gives 1.5, an equal mix of texels 1 and
    // 2.
    const Axis x = texelPairs(u * static_cast<float>(width) - 0.5f, width);
    const Axis y = texelPairs(v * static_cast<float>(height) - 0.5f, height);
    Words a, b, c, d;
    for (int l = 0; l < 4; ++l) {
        std::memcpy(&a[l], texels.at(x.first[l], y.first[l]), 4);
        std::memcpy(&b[l], texels.at(x.second[l], y.first[l]), 4);
        std::memcpy(&c[l], texels.at(x.first[l], y.second[l]), 4);
        std::memcpy(&d[l], texels.at(x.second[l], y.second[l]), 4);
    }
    const Floats fx = x.fraction, fy = y.fraction;
    // The weights add up to 1: fractions 0.25 and 0.5 give 0.375, 0.125, 0.375 and 0.125.
    const Floats wa = (1 - fx) * (1 - fy), wb = fx * (1 - fy), wc = (1 - fx) * fy, wd = fx * fy;
    Words pixels = {0, 0, 0, 0};
    for (int byte = 0; byte < 4; ++byte)
        pixels |= toBytes(channel(a, byte) * wa + channel(b, byte) * wb + channel(c, byte) * wc + channel(d, byte) * wd,
                          byte);
    std::memcpy(out, &pixels, sizeof pixels);
}

}  // namespace

// In bytes, with partly filled blocks at the right and bottom edges counted in full.
std::size_t texelBlocksLength(std::size_t width, std::size_t height) {
    const std::size_t rows = (height + kTexelBlock - 1) / kTexelBlock;
    return rows * std::size_t(blocksAcross(width)) * kTexelBlock * kTexelBlock * 4;
}

void copyToTexelBlocks(const MTLTexture& texture, std::uint8_t* blocks) {
    const int width = static_cast<int>(texture.width()), height = static_cast<int>(texture.height());
    const std::size_t blockRow = std::size_t(blocksAcross(texture.width())) * kTexelBlock * kTexelBlock * 4;
    // Each row of blocks fills its own stretch of the copy, so the parallel parts never write to
    // the same bytes. The unused texels of edge blocks stay unwritten; sampleFour clamps its
    // indices and does not read them.
    MTLParallel::forRows(0, (height + kTexelBlock - 1) / kTexelBlock, 1, [&](int from, int to) {
        for (int by = from; by < to; ++by)
            for (int y = by * kTexelBlock; y < std::min(height, (by + 1) * kTexelBlock); ++y) {
                std::uint8_t* into = blocks + by * blockRow + (y % kTexelBlock) * kTexelBlock * 4;
                for (int x = 0; x < width; x += kTexelBlock, into += kTexelBlock * kTexelBlock * 4)
                    std::memcpy(into, texture.row(std::size_t(y)) + x * 4,
                                std::size_t(std::min(kTexelBlock, width - x)) * 4);
            }
    });
}

bool bilinearRow(const MTLTexture* texture, const MTLFragmentSpan& span, std::uint8_t* target,
                 const std::uint8_t* blocks) {
    // False means nothing was written and the caller must fill the span another way.
    if (!texture || texture->width() == 0 || texture->height() == 0 ||
        texture->pixelFormat() != MTLPixelFormat::bgra8Unorm)
        return false;
    int i = 0;
    const std::size_t stride = texture->bytesPerRow();
    const std::size_t extent =
        blocks ? texelBlocksLength(texture->width(), texture->height()) : stride * texture->height();
    // When any of these tests fails, i stays 0 and the loop of fours takes the span from its
    // start.
    if (bilinearRowWideAvailable() && stride % 4 == 0 && extent < (std::size_t(1) << 31)) {
        // A span of 21 pixels splits into 16 here, 4 in the loop below and 1 through the tail.
        i = span.count / 8 * 8;
        bilinearRowWide(blocks ? blocks : texture->row(0), stride, blocks ? blocksAcross(texture->width()) : 0,
                        static_cast<int>(texture->width()), static_cast<int>(texture->height()), span.varyings[0],
                        span.varyings[1], span.steps[0], span.steps[1], i, target);
    }
    const Texels texels{*texture, blocks};
    for (; i + 4 <= span.count; i += 4) sampleFour(texels, span, i, target + i * 4);
    if (i < span.count) {
        // sampleFour writes 16 bytes at a time, which would run past the end of the span in
        // target.
        std::uint8_t tail[16];
        sampleFour(texels, span, i, tail);
        std::memcpy(target + i * 4, tail, static_cast<std::size_t>(span.count - i) * 4);
    }
    return true;
}

}  // namespace shader
