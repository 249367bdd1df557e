#pragma once
// Source-over of several pixels at once, one pixel per vector lane, for any number of lanes: the
// rasterizer's four-lane blend and its eight-lane blend for processors that have the wider
// vectors are this one code. Internal linkage, so that each file builds it for its own
// instruction set and no copy built for wider vectors can stand in for another.

#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <immintrin.h>
#endif

namespace {

template <int N>
struct LaneTypes;

template <>
struct LaneTypes<4> {
    typedef float Floats __attribute__((vector_size(16)));
    typedef int Ints __attribute__((vector_size(16)));
    typedef unsigned Words __attribute__((vector_size(16)));
    typedef unsigned long long Pairs __attribute__((vector_size(16)));
};

template <>
struct LaneTypes<8> {
    typedef float Floats __attribute__((vector_size(32)));
    typedef int Ints __attribute__((vector_size(32)));
    typedef unsigned Words __attribute__((vector_size(32)));
    typedef unsigned long long Pairs __attribute__((vector_size(32)));
};

template <int N>
struct BlendLanes {
    using Floats = typename LaneTypes<N>::Floats;
    using Ints = typename LaneTypes<N>::Ints;
    using Words = typename LaneTypes<N>::Words;

#if defined(__AVX__)
    static constexpr bool kMinMax = true;
#elif defined(__SSE__)
    static constexpr bool kMinMax = N == 4;
#else
    static constexpr bool kMinMax = false;
#endif

    // Whether every lane of a comparison's mask is set: the lanes' sign bits at once where the
    // instruction set has it.
    static bool all(const Ints& mask) {
#if defined(__AVX__)
        if constexpr (N == 8) return _mm256_movemask_ps(__m256(mask)) == 0xFF;
#endif
#if defined(__SSE__)
        if constexpr (N == 4) return _mm_movemask_ps(__m128(mask)) == 0xF;
#endif
        int every = -1;
        for (int i = 0; i < N; ++i) every &= mask[i];
        return every != 0;
    }

    // Clamped to 0...1, NaN sent to 0, rounded to a byte level. The instruction set's max and min
    // answer their second operand for NaN, which is what the comparisons choose.
    static Words toUnorm8(Floats v) {
        const Floats zero = Floats{} + 0.0f, one = Floats{} + 1.0f;
#if defined(__AVX__)
        if constexpr (N == 8) v = Floats(_mm256_min_ps(_mm256_max_ps(__m256(v), __m256(zero)), __m256(one)));
#endif
#if defined(__SSE__)
        if constexpr (N == 4) v = Floats(_mm_min_ps(_mm_max_ps(__m128(v), __m128(zero)), __m128(one)));
#endif
        if constexpr (!kMinMax) {
            v = v > zero ? v : zero;
            v = v < one ? v : one;
        }
        return Words(__builtin_convertvector(v * 255.0f + 0.5f, Ints));
    }

    // c * a + d * (1 - a) on the colour channels and a * a + d * (1 - a) on alpha, kept in byte
    // units, in the general path's order of operations and with its rounding, so the bytes are
    // the same. A source at or beyond full alpha replaces the destination and a transparent one
    // leaves it as it is. Grey over grey (a mask) blends one colour channel for all three, as they
    // come out the same.
    template <bool Bgra>
    static void sourceOver(std::uint8_t* pixels, const Floats& red, const Floats& green, const Floats& blue,
                           const Floats& a) {
        constexpr float inv = 1.0f / 255.0f;
        const Floats zero = Floats{} + 0.0f, one = Floats{} + 1.0f;
        const Ints transparent = a <= zero;
        if (all(transparent)) return;
        Words destination;
        std::memcpy(&destination, pixels, sizeof(destination));
        const Ints full = a >= one;
        const Floats k = 1 - a;
        const auto blend = [&](const Floats& source, int byte) {
            const Floats d = __builtin_convertvector(Ints((destination >> (8 * byte)) & 255), Floats);
            const Floats v = source * a + d * inv * k;
            return toUnorm8(full ? source : v);
        };
        const Ints greyDestination = ((destination ^ (destination >> 8)) & 0xFFFF) == 0;
        Words blended;
        if (all(Ints((red == green) & (green == blue) & greyDestination))) {
            const Words grey = blend(red, 0);
            blended = grey | grey << 8 | grey << 16;
        } else {
            blended = blend(Bgra ? blue : red, 0) | blend(green, 1) << 8 | blend(Bgra ? red : blue, 2) << 16;
        }
        blended |= blend(a, 3) << 24;
        const Words out = transparent ? destination : blended;
        std::memcpy(pixels, &out, sizeof(out));
    }

    // One colour whose alpha the weights scale, multiplied as the shader would have.
    template <bool Bgra>
    static void weightedOver(std::uint8_t* pixels, float red, float green, float blue, float alpha,
                             const float* weights) {
        Floats w;
        std::memcpy(&w, weights, sizeof(w));
        sourceOver<Bgra>(pixels, Floats{} + red, Floats{} + green, Floats{} + blue, alpha * w);
    }
};

}  // namespace
