#pragma once
// Small helpers shared by the shader functions of the application.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Platform/Metal/MTLShaderTypes.h"
#include "Platform/Metal/MTLTexture.h"

namespace shader {

inline simd_float4 operator*(simd_float4 a, float k) { return {a.x * k, a.y * k, a.z * k, a.w * k}; }
inline simd_float4 operator+(simd_float4 a, simd_float4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline simd_float4 mix(simd_float4 a, simd_float4 b, float t) { return a * (1 - t) + b * t; }

// Varying k of the span at its i-th pixel (computed, not accumulated, to avoid drift).
inline float varying(const MTLFragmentSpan& span, int k, int i) { return span.varyings[k] + span.steps[k] * i; }

// Whether the span reads a width x height texture one texel per pixel, at texel centres exactly,
// where bilinear filtering is a copy; (x, y) is then the texel of its first pixel.
inline bool oneToOneTexels(const MTLFragmentSpan& span, std::size_t width, std::size_t height, std::size_t& x,
                           std::size_t& y) {
    const float tx = span.varyings[0] * static_cast<float>(width) - 0.5f;
    const float ty = span.varyings[1] * static_cast<float>(height) - 0.5f;
    if (!(span.steps[1] == 0 && span.steps[0] * static_cast<float>(width) == 1.0f && tx == std::floor(tx) &&
          ty == std::floor(ty) && tx >= 0 && ty >= 0 && static_cast<std::size_t>(tx) + span.count <= width &&
          static_cast<std::size_t>(ty) < height))
        return false;
    x = static_cast<std::size_t>(tx), y = static_cast<std::size_t>(ty);
    return true;
}

// count bytes of premultiplied texels times an opacity, as the basic drawer's copy applies it.
inline void scaleBytes(const std::uint8_t* from, std::uint8_t* to, int count, float alpha) {
    if (alpha == 1.0f) {
        std::memcpy(to, from, static_cast<std::size_t>(count));
        return;
    }
    const float k = alpha < 0 ? 0 : (alpha > 1 ? 1 : alpha);
    for (int i = 0; i < count; ++i) to[i] = static_cast<std::uint8_t>(from[i] * k + 0.5f);
}

template <typename T>
inline T bufferValue(const void* buffer, std::size_t index = 0) {
    T value{};
    if (buffer != nullptr) std::memcpy(&value, static_cast<const std::uint8_t*>(buffer) + index * sizeof(T), sizeof(T));
    return value;
}

inline float fragmentFloat(const MTLFragmentArguments& args, int index, float fallback) {
    return args.lengths[index] >= sizeof(float) ? bufferValue<float>(args.buffers[index]) : fallback;
}

// Reads the float2 of vertex vid from a vertex buffer.
inline simd_float2 vertexFloat2(const MTLVertexArguments& args, int index, std::uint32_t vid) {
    return bufferValue<simd_float2>(args.buffers[index], vid);
}

// Column-major matrix at vertex buffer index applied to (x, y, 0, 1).
inline simd_float4 transformPoint(const MTLVertexArguments& args, int index, simd_float2 p) {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (args.lengths[index] >= sizeof(m)) std::memcpy(m, args.buffers[index], sizeof(m));
    return {m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13], m[2] * p.x + m[6] * p.y + m[14],
            m[3] * p.x + m[7] * p.y + m[15]};
}

}  // namespace shader
