/*
 * Samples a span of pixels bilinearly, eight per step, and writes four bytes per pixel. In each
 * step the pixel indices become texel coordinates, texelPairs turns these into two neighbouring
 * columns and rows with a fraction between them, and Layout turns those into offsets, for plain
 * rows and blocks alike. gather then reads the four corner texels, and channel and toByte take
 * each byte to a float and back around the weighted sum. No state outlives a call. Built for
 * x86-64 without AVX2, the function is empty and leaves its output untouched.
 */
#include "Src/Rendering/Shaders/BilinearRowWide.h"

// Compiled for AVX2: nothing here may be an inline function shared with other files (no standard
// library templates), or the linker could hand AVX2 code to callers on any processor.
#if defined(__x86_64__) && defined(__AVX2__)

#include <immintrin.h>

namespace {

// The two texel indices to blend along one axis, both clamped into the texture, and the weight of
// the second.
struct Axis {
    __m256i first, second;
    __m256 fraction;
};

// MTLTexture's texelPair lane by lane, in the same operations.
Axis texelPairs(__m256 t, int size) {
    const __m256 low = _mm256_set1_ps(-1.0f), limit = _mm256_set1_ps(static_cast<float>(size));
    t = _mm256_blendv_ps(low, t, _mm256_cmp_ps(t, low, _CMP_GE_OQ));  // NaN too goes to -1
    t = _mm256_blendv_ps(t, limit, _mm256_cmp_ps(t, limit, _CMP_GT_OQ));
    // Adding 1 first keeps the value non-negative, so truncation acts as a floor: -0.5 gives 0.5,
    // then 0, then -1. Both neighbours then clamp to texel 0.
    const __m256i whole =
        _mm256_sub_epi32(_mm256_cvttps_epi32(_mm256_add_ps(t, _mm256_set1_ps(1.0f))), _mm256_set1_epi32(1));
    const __m256i zero = _mm256_setzero_si256(), last = _mm256_set1_epi32(size - 1);
    const __m256i next = _mm256_add_epi32(whole, _mm256_set1_epi32(1));
    return {_mm256_min_epi32(_mm256_max_epi32(whole, zero), last), _mm256_min_epi32(_mm256_max_epi32(next, zero), last),
            _mm256_sub_ps(t, _mm256_cvtepi32_ps(whole))};
}

// Eight texels by plain loads: the gather instruction is slow where its data-sampling fix is on.
inline __m256i gather(const int* base, __m256i index) {
    alignas(32) int at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
    return _mm256_setr_epi32(base[at[0]], base[at[1]], base[at[2]], base[at[3]], base[at[4]], base[at[5]], base[at[6]],
                             base[at[7]]);
}

inline __m256 channel(__m256i texels, int byte) {
    const __m256i value = _mm256_and_si256(_mm256_srli_epi32(texels, 8 * byte), _mm256_set1_epi32(255));
    return _mm256_mul_ps(_mm256_cvtepi32_ps(value), _mm256_set1_ps(1.0f / 255.0f));
}

// Clamped to 0...1 (NaN to 0), times 255, rounded by adding a half and truncating.
inline __m256i toByte(__m256 v, int byte) {
    // max answers its second operand for NaN, so v has to stay the first.
    v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
    const __m256 scaled = _mm256_add_ps(_mm256_mul_ps(v, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f));
    return _mm256_slli_epi32(_mm256_cvttps_epi32(scaled), 8 * byte);
}

// Blocks of 32 x 32 texels (kTexelBlock), one page each.
constexpr int kBlockShift = 5, kBlockMask = 31;

// Where texels (x, y) lie, in texels from the first: rows + columns.
struct Layout {
    __m256i rowLength;  // texels per row, or per row of blocks
    bool blocks;
    // With 3 blocks to a row, rowLength is 3072, so texel (40, 33) gets 3072 + 32 from its row and
    // 1024 + 8 from its column: 4136 in all.
    __m256i rows(__m256i y) const {
        if (!blocks) return _mm256_mullo_epi32(y, rowLength);
        const __m256i inBlock = _mm256_slli_epi32(_mm256_and_si256(y, _mm256_set1_epi32(kBlockMask)), kBlockShift);
        return _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(y, kBlockShift), rowLength), inBlock);
    }
    __m256i columns(__m256i x) const {
        if (!blocks) return x;
        const __m256i block = _mm256_slli_epi32(_mm256_srli_epi32(x, kBlockShift), 2 * kBlockShift);
        return _mm256_add_epi32(block, _mm256_and_si256(x, _mm256_set1_epi32(kBlockMask)));
    }
};

}  // namespace

void shader::bilinearRowWide(const std::uint8_t* texels, std::size_t stride, int blocksPerRow, int width, int height,
                             float u, float v, float du, float dv, int count, std::uint8_t* out) {
    const int* base = reinterpret_cast<const int*>(texels);
    const int rowLength = blocksPerRow ? blocksPerRow << (2 * kBlockShift) : static_cast<int>(stride / 4);
    const Layout layout{_mm256_set1_epi32(rowLength), blocksPerRow != 0};
    const __m256 one = _mm256_set1_ps(1.0f);
    // Each step stores 32 bytes, so a count that is not a multiple of 8 would write past the last
    // pixel.
    for (int i = 0; i < count; i += 8) {
        const __m256 lane = _mm256_setr_ps(float(i), float(i + 1), float(i + 2), float(i + 3), float(i + 4),
                                           float(i + 5), float(i + 6), float(i + 7));
        // Coordinates come from the pixel index, not from a running sum, so rounding errors do not
        // build up along the span.
        const __m256 us = _mm256_add_ps(_mm256_set1_ps(u), _mm256_mul_ps(_mm256_set1_ps(du), lane));
        const __m256 vs = _mm256_add_ps(_mm256_set1_ps(v), _mm256_mul_ps(_mm256_set1_ps(dv), lane));
        // Texel centres lie at halves: u = 0.5 across 4 texels gives 1.5, which is texels 1 and 2
        // in equal parts.
        const Axis x =
            texelPairs(_mm256_sub_ps(_mm256_mul_ps(us, _mm256_set1_ps(float(width))), _mm256_set1_ps(0.5f)), width);
        const Axis y =
            texelPairs(_mm256_sub_ps(_mm256_mul_ps(vs, _mm256_set1_ps(float(height))), _mm256_set1_ps(0.5f)), height);
        const __m256i top = layout.rows(y.first), bottom = layout.rows(y.second);
        const __m256i left = layout.columns(x.first), right = layout.columns(x.second);
        const __m256i a = gather(base, _mm256_add_epi32(top, left));
        const __m256i b = gather(base, _mm256_add_epi32(top, right));
        const __m256i c = gather(base, _mm256_add_epi32(bottom, left));
        const __m256i d = gather(base, _mm256_add_epi32(bottom, right));
        const __m256 fx = x.fraction, fy = y.fraction;
        const __m256 gx = _mm256_sub_ps(one, fx), gy = _mm256_sub_ps(one, fy);
        const __m256 wa = _mm256_mul_ps(gx, gy), wb = _mm256_mul_ps(fx, gy), wc = _mm256_mul_ps(gx, fy),
                     wd = _mm256_mul_ps(fx, fy);
        __m256i pixels = _mm256_setzero_si256();
        for (int byte = 0; byte < 4; ++byte) {
            // Floating-point sums depend on their order, so the terms must be added as a, b, c, d
            // for the bytes to match the scalar sampler's.
            __m256 sum = _mm256_mul_ps(channel(a, byte), wa);
            sum = _mm256_add_ps(sum, _mm256_mul_ps(channel(b, byte), wb));
            sum = _mm256_add_ps(sum, _mm256_mul_ps(channel(c, byte), wc));
            sum = _mm256_add_ps(sum, _mm256_mul_ps(channel(d, byte), wd));
            // toByte gives at most 255 (255.5 truncated), so no channel spills into its
            // neighbour's bits.
            pixels = _mm256_or_si256(pixels, toByte(sum, byte));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i * 4), pixels);
    }
}

#elif defined(__x86_64__)

void shader::bilinearRowWide(const std::uint8_t*, std::size_t, int, int, int, float, float, float, float, int,
                             std::uint8_t*) {}

#endif
