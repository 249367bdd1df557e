#pragma once
// Small helpers shared by the shader functions of the application.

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
