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

namespace shader {

// Eight columns at a time where the processor can; false, with nothing written, where it cannot.
bool brushAlphasWide(const MTLTexture& brush, const MTLFragmentSpan& span, int start, int count, float* alphas);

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

    // Bilinear alpha of a 4-byte brush at least two texels wide along one span, for pixels start
    // .. start + count - 1. The quad is axis-aligned, so the rows and the vertical weight are the
    // span's; only the columns change from pixel to pixel. The arithmetic is the sampler's, term
    // by term, so the alphas are its alphas.
    static void alphas(const MTLTexture& brush, const MTLFragmentSpan& span, int start, int count,
                       float* __restrict out) {
        const float w = static_cast<float>(brush.width()), h = static_cast<float>(brush.height());
        const int lastX = static_cast<int>(brush.width()) - 1, lastY = static_cast<int>(brush.height()) - 1;
        float ty = span.varyings[1] * h - 0.5f;
        ty = ty < -1 ? -1 : (ty > h ? h : ty);
        const int y = static_cast<int>(ty + 1) - 1;
        const float fy = ty - y;
        const int y0 = y < 0 ? 0 : (y > lastY ? lastY : y), y1 = y + 1 > lastY ? lastY : (y + 1 < 0 ? 0 : y + 1);
        TexelPairs top{brush.row(static_cast<std::size_t>(y0)), {}, {}, {}};
        TexelPairs bottom{brush.row(static_cast<std::size_t>(y1)), {}, {}, {}};
        const float u = span.varyings[0], du = span.steps[0];
        Floats lanes;
        for (int i = 0; i < N; ++i) lanes[i] = static_cast<float>(i);
        const Floats low = Floats{} - 1.0f, high = Floats{} + w;
        const Ints zero = Ints{}, last = Ints{} + lastX, lastPair = last - 1;
        for (int k = 0; k < count; k += N) {
            const Floats index = (Floats{} + static_cast<float>(start + k)) + lanes;
            Floats tx = (u + du * index) * w - 0.5f;
            tx = tx < low ? low : tx;
            tx = tx > high ? high : tx;
            const Ints x = __builtin_convertvector(tx + 1.0f, Ints) - 1;
            const Floats fx = tx - __builtin_convertvector(x, Floats);
            Ints x0 = x < zero ? zero : x, x1 = x + 1;
            x0 = x0 > last ? last : x0;
            x1 = x1 > last ? last : (x1 < zero ? zero : x1);
            // Where fx is NaN the texels do not matter, but their addresses still stay in the row.
            const Ints pair = x0 > lastPair ? lastPair : x0;
            top.pair = bottom.pair = pair;
            top.secondOfFirst = bottom.secondOfFirst = x0 != pair;
            top.secondOfSecond = bottom.secondOfSecond = x1 != pair;
            Floats a0, a1, b0, b1;
            top.alphas(a0, a1);
            bottom.alphas(b0, b1);
            const Floats upper = a0 + (a1 - a0) * fx, lower = b0 + (b1 - b0) * fx;
            const Floats alpha = (upper + (lower - upper) * fy) * (1.0f / 255.0f);
            if (k + N <= count) {
                std::memcpy(out + k, &alpha, sizeof(alpha));
            } else {
                for (int i = 0; k + i < count; ++i) out[k + i] = alpha[i];
            }
        }
    }
};

}  // namespace
}  // namespace shader
