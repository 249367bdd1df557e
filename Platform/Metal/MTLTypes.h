/*
 * Holds data shared by textures, passes and shaders, with almost no logic; defaults are chosen so
 * that an empty initialiser is a valid value.
 */
#pragma once
// Plain value types of the Metal stand-in: formats, sizes, regions, pass actions, blending.

#include <cstddef>
#include <cstdint>

struct simd_float2 { float x = 0, y = 0; };
// Takes 12 bytes, not the 16 of Apple's type of this name, which matters when laying out buffers.
struct simd_float3 { float x = 0, y = 0, z = 0; };
// Four packed floats, copied byte for byte as one rgba32Float pixel. The zero defaults make {}
// transparent black.
struct simd_float4 { float x = 0, y = 0, z = 0, w = 0; };
// Column-major 4 x 4 matrix: columns[c] is column c.
struct simd_float4x4 { simd_float4 columns[4]; };

// The values are Metal's own. A new format also needs its size and its read and write conversions
// in MTLTexture.cpp.
enum class MTLPixelFormat : std::uint32_t {
    invalid = 0,
    r8Unorm = 10,
    rgba8Unorm = 70,
    bgra8Unorm = 80,
    r32Float = 55,
    rgba32Float = 125,
};

// Bytes of one pixel of a format (0 for invalid).
std::size_t MTLPixelFormatBytesPerPixel(MTLPixelFormat format);

struct MTLOrigin { std::size_t x = 0, y = 0, z = 0; };
struct MTLSize { std::size_t width = 0, height = 0, depth = 0; };
struct MTLRegion {
    MTLOrigin origin;
    MTLSize size;
};
// Depth is 1, whereas a default MTLRegion is empty in every dimension.
inline MTLRegion MTLRegionMake2D(std::size_t x, std::size_t y, std::size_t width, std::size_t height) {
    return MTLRegion{{x, y, 0}, {width, height, 1}};
}

struct MTLClearColor { double red = 0, green = 0, blue = 0, alpha = 1; };
inline MTLClearColor MTLClearColorMake(double r, double g, double b, double a) { return {r, g, b, a}; }

struct MTLViewport {
    double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1;
};

enum class MTLLoadAction { dontCare, load, clear };
enum class MTLStoreAction { dontCare, store };
enum class MTLPrimitiveType { point, line, lineStrip, triangle, triangleStrip };

// An unscoped enum, so flags combine with | into the integer usage of a descriptor.
enum MTLTextureUsage : std::uint32_t {
    MTLTextureUsageUnknown = 0,
    MTLTextureUsageShaderRead = 1,
    MTLTextureUsageShaderWrite = 2,
    MTLTextureUsageRenderTarget = 4,
};

enum MTLResourceOptions : std::uint32_t { MTLResourceStorageModeShared = 0 };

enum class MTLBlendFactor {
    zero, one, sourceColor, oneMinusSourceColor, sourceAlpha, oneMinusSourceAlpha,
    destinationColor, oneMinusDestinationColor, destinationAlpha, oneMinusDestinationAlpha,
};
enum class MTLBlendOperation { add, subtract, reverseSubtract, min, max };

enum class MTLCommandBufferStatus { notEnqueued, enqueued, committed, scheduled, completed, error };
