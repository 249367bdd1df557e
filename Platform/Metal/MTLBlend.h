#pragma once
// Blends that both the rasterizer and shaders that write their target themselves use, so the
// bytes are the same whichever of them does it.

#include <cstdint>
#include <cstring>

namespace MTLBlend {

typedef float Lanes __attribute__((vector_size(16)));
typedef int IntLanes __attribute__((vector_size(16)));

// Clamped to 0...1, NaN sent to 0, rounded to a byte level, lane by lane.
inline IntLanes toUnorm8(Lanes v) {
    const Lanes zero = {0, 0, 0, 0}, one = {1, 1, 1, 1};
    v = v > zero ? v : zero;
    v = v < one ? v : one;
    return __builtin_convertvector(v * 255.0f + 0.5f, IntLanes);
}

typedef unsigned char Bytes __attribute__((vector_size(4)));

// A pixel's four bytes as lanes, in their order.
inline Lanes bytesToLanes(const std::uint8_t* pixel) {
    Bytes bytes;
    std::memcpy(&bytes, pixel, sizeof(bytes));
    return __builtin_convertvector(bytes, Lanes);
}

// Premultiplied source-over of one colour, its channels in the pixel's byte order with alpha last:
// c + d * (1 - a) on every channel, with the general blend's order of operations and rounding. A
// transparent colour leaves the pixel as it is.
inline void premultipliedOver(std::uint8_t* pixel, Lanes source) {
    if (source[0] == 0 && source[1] == 0 && source[2] == 0 && source[3] == 0) return;
    constexpr float inv = 1.0f / 255.0f;
    const Lanes destination = bytesToLanes(pixel);
    const Bytes bytes = __builtin_convertvector(toUnorm8(source + destination * inv * (1 - source[3])), Bytes);
    std::memcpy(pixel, &bytes, sizeof(bytes));
}

}  // namespace MTLBlend
