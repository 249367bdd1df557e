#pragma once
// The brush's bilinear alpha along an axis-aligned span, several columns at a time, for any number
// of vector lanes: the four-lane path and the eight-lane one for processors that have the wider
// vectors are this one code. Internal linkage, so that each file builds it for its own
// instruction set and no copy built for wider vectors can stand in for another.

#include <cstdint>
#include <cstring>

#include "Platform/Metal/MTLBlendLanes.h"
#include "Platform/Metal/MTLShaderTypes.h"
#include "Platform/Metal/MTLTexture.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace shader {

// Eight columns at a time where the processor can; false, with nothing written, where it cannot.
bool brushAlphasWide(const MTLTexture& brush, const MTLFragmentSpan& span, int start, int count, float* alphas);
// The same for the colour blended onto the target's bytes (see BrushLanes::over).
bool brushStampOverWide(const MTLTexture& brush, const MTLFragmentSpan& span, int start, int count,
                        const simd_float4& color, std::uint8_t* target);

namespace {

template <int N>
struct BrushLanes {
    using Floats = typename LaneTypes<N>::Floats;
    using Ints = typename LaneTypes<N>::Ints;
    using Words = typename LaneTypes<N>::Words;
    using Pairs = typename LaneTypes<N>::Pairs;

    // The alpha bytes of texels first and second of a row, N columns at a time. Each column's two
    // texels lie within the pair of neighbours starting at pair (clamped so as not to pass the
    // row's end), so one 8-byte load per row and column fetches both.
    struct TexelPairs {
        const std::uint8_t* row;
        Ints pair, secondOfFirst, secondOfSecond;  // lanes set where a texel is the pair's second

        void alphas(Floats& first, Floats& second) const {
            std::uint64_t q[N];
            for (int i = 0; i < N; ++i) std::memcpy(&q[i], row + pair[i] * 4, 8);
            Pairs lowPairs, highPairs;
            std::memcpy(&lowPairs, q, sizeof(lowPairs));
            std::memcpy(&highPairs, q + N / 2, sizeof(highPairs));
            const Words low = Words(lowPairs), high = Words(highPairs);
            Words left, right;
            if constexpr (N == 4) {
                left = __builtin_shufflevector(low, high, 0, 2, 4, 6) >> 24;
                right = __builtin_shufflevector(low, high, 1, 3, 5, 7) >> 24;
            } else {
                left = __builtin_shufflevector(low, high, 0, 2, 4, 6, 8, 10, 12, 14) >> 24;
                right = __builtin_shufflevector(low, high, 1, 3, 5, 7, 9, 11, 13, 15) >> 24;
            }
            first = __builtin_convertvector(Ints(secondOfFirst ? right : left), Floats);
            second = __builtin_convertvector(Ints(secondOfSecond ? right : left), Floats);
        }
    };

    // Bilinear alpha of a 4-byte brush at least two texels wide along one span. The quad is
    // axis-aligned, so the rows and the vertical weight are the span's; only the columns change from
    // pixel to pixel. The arithmetic is the sampler's, term by term, so the alphas are its alphas.
    struct Span {
        TexelPairs top, bottom;
        float u, du, w, fy;
        int lastX;
        Floats lanes;

        Span(const MTLTexture& brush, const MTLFragmentSpan& span) {
            const float h = static_cast<float>(brush.height());
            w = static_cast<float>(brush.width());
            lastX = static_cast<int>(brush.width()) - 1;
            const int lastY = static_cast<int>(brush.height()) - 1;
            float ty = span.varyings[1] * h - 0.5f;
            ty = ty < -1 ? -1 : (ty > h ? h : ty);
            const int y = static_cast<int>(ty + 1) - 1;
            fy = ty - y;
            const int y0 = y < 0 ? 0 : (y > lastY ? lastY : y), y1 = y + 1 > lastY ? lastY : (y + 1 < 0 ? 0 : y + 1);
            top.row = brush.row(static_cast<std::size_t>(y0));
            bottom.row = brush.row(static_cast<std::size_t>(y1));
            u = span.varyings[0], du = span.steps[0];
            for (int i = 0; i < N; ++i) lanes[i] = static_cast<float>(i);
        }

        // The pixel indices i .. i + N - 1 as floats, exact below 2^24 and so exact when stepped.
        Floats indices(int i) const { return (Floats{} + static_cast<float>(i)) + lanes; }

        // The alphas of the pixels at these indices of the span.
        Floats at(const Floats& index) {
            const Floats low = Floats{} - 1.0f, high = Floats{} + w;
            const Ints zero = Ints{}, last = Ints{} + lastX;
            Floats tx = (u + du * index) * w - 0.5f;
#if defined(__AVX2__)
            // max and min answer their second operand for NaN, as the comparisons below choose.
            if constexpr (N == 8)
                tx = Floats(_mm256_min_ps(__m256(high), _mm256_max_ps(__m256(low), __m256(tx))));
            else
#endif
            {
                tx = tx < low ? low : tx;
                tx = tx > high ? high : tx;
            }
            const Ints x = __builtin_convertvector(tx + 1.0f, Ints) - 1;
            const Floats fx = tx - __builtin_convertvector(x, Floats);
            Ints x0 = x < zero ? zero : x, x1 = x + 1;
            x0 = x0 > last ? last : x0;
            x1 = x1 > last ? last : (x1 < zero ? zero : x1);
            Floats a0, a1, b0, b1;
            if (!nearbyAlphas(x0, x1, a0, a1, b0, b1)) {
                // Where fx is NaN the texels do not matter, but their addresses still stay in the row.
                const Ints pair = x0 > last - 1 ? last - 1 : x0;
                top.pair = bottom.pair = pair;
                top.secondOfFirst = bottom.secondOfFirst = x0 != pair;
                top.secondOfSecond = bottom.secondOfSecond = x1 != pair;
                top.alphas(a0, a1);
                bottom.alphas(b0, b1);
            }
            const Floats upper = a0 + (a1 - a0) * fx, lower = b0 + (b1 - b0) * fx;
            return (upper + (lower - upper) * fy) * (1.0f / 255.0f);
        }

        // Where the brush is enlarged or shrunk to no less than half, the lanes' texels lie within
        // eight or sixteen neighbours: one or two loads per row and lane permutes fetch them. False
        // where they do not, or without 256-bit vectors.
        bool nearbyAlphas(const Ints& x0, const Ints& x1, Floats& a0, Floats& a1, Floats& b0, Floats& b1) const {
#if defined(__AVX2__)
            if constexpr (N == 8) {
                const int lo = x0[0] < x0[N - 1] ? x0[0] : x0[N - 1];
                const int hi = x1[0] > x1[N - 1] ? x1[0] : x1[N - 1];
                const int reach = hi - lo < 8 ? 8 : 16;
                if (hi - lo >= reach || lastX < reach - 1) return false;
                const int base = lo < lastX + 1 - reach ? lo : lastX + 1 - reach;
                const __m256i i0 = __m256i(x0 - base), i1 = __m256i(x1 - base);
                const auto eight = [&](const std::uint8_t* row, int from) {
                    Words texels;
                    std::memcpy(&texels, row + (base + from) * 4, sizeof(texels));
                    return __m256(__builtin_convertvector(Ints(texels >> 24), Floats));
                };
                if (reach == 8) {
                    const __m256 top8 = eight(top.row, 0), bottom8 = eight(bottom.row, 0);
                    a0 = Floats(_mm256_permutevar8x32_ps(top8, i0));
                    a1 = Floats(_mm256_permutevar8x32_ps(top8, i1));
                    b0 = Floats(_mm256_permutevar8x32_ps(bottom8, i0));
                    b1 = Floats(_mm256_permutevar8x32_ps(bottom8, i1));
                    return true;
                }
                // Indices past seven pick from the second eight.
                const __m256 upper0 = __m256(x0 - base > 7), upper1 = __m256(x1 - base > 7);
                const auto pick = [](__m256 low, __m256 high, __m256i index, __m256 upper) {
                    return Floats(_mm256_blendv_ps(_mm256_permutevar8x32_ps(low, index),
                                                   _mm256_permutevar8x32_ps(high, index), upper));
                };
                const __m256 topLow = eight(top.row, 0), topHigh = eight(top.row, 8);
                const __m256 bottomLow = eight(bottom.row, 0), bottomHigh = eight(bottom.row, 8);
                a0 = pick(topLow, topHigh, i0, upper0);
                a1 = pick(topLow, topHigh, i1, upper1);
                b0 = pick(bottomLow, bottomHigh, i0, upper0);
                b1 = pick(bottomLow, bottomHigh, i1, upper1);
                return true;
            }
#endif
            (void)x0, (void)x1, (void)a0, (void)a1, (void)b0, (void)b1;
            return false;
        }
    };

    // The alphas of pixels start .. start + count - 1 of the span.
    static void alphas(const MTLTexture& brush, const MTLFragmentSpan& span, int start, int count,
                       float* __restrict out) {
        Span row(brush, span);
        Floats index = row.indices(start);
        for (int k = 0; k < count; k += N, index += static_cast<float>(N)) {
            const Floats alpha = row.at(index);
            if (k + N <= count) {
                std::memcpy(out + k, &alpha, sizeof(alpha));
            } else {
                for (int i = 0; k + i < count; ++i) out[k + i] = alpha[i];
            }
        }
    }

    // The colour, its alpha scaled by the brush's alpha, blended source-over onto target (the
    // bytes of pixel start) for pixels start .. start + count - 1, with the rasterizer's blend.
    template <bool Bgra>
    static void over(const MTLTexture& brush, const MTLFragmentSpan& span, int start, int count,
                     const simd_float4& color, std::uint8_t* target) {
        Span row(brush, span);
        const Floats red = Floats{} + color.x, green = Floats{} + color.y, blue = Floats{} + color.z;
        int k = 0;
        Floats index = row.indices(start);
        for (; k + N <= count; k += N, index += static_cast<float>(N))
            BlendLanes<N>::template sourceOver<Bgra>(target + k * 4, red, green, blue, color.w * row.at(index));
        if (k == count) return;
        // The last few through a padded copy; transparent padding leaves its bytes as they are.
        Floats alpha = color.w * row.at(index);
        for (int i = count - k; i < N; ++i) alpha[i] = 0;
        std::uint8_t pixels[N * 4] = {};
        std::memcpy(pixels, target + k * 4, std::size_t(count - k) * 4);
        BlendLanes<N>::template sourceOver<Bgra>(pixels, red, green, blue, alpha);
        std::memcpy(target + k * 4, pixels, std::size_t(count - k) * 4);
    }
};

}  // namespace
}  // namespace shader
