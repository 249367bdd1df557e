#pragma once
// Places one textured quad (a brush, restore or clone-stamp dab) in clip space.

#include "Platform/Metal/MTLTypes.h"

struct Transform {
    simd_float3 position{0, 0, 0};
    simd_float3 rotation{0, 0, 0};  // radians about x, y and z
    simd_float3 scale{1, 1, 1};

    // T · S · R, column-major: a point is rotated (z, then y, then x), scaled, then moved.
    simd_float4x4 modelMatrix() const;
};
