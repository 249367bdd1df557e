#pragma once
// The calling convention of shader functions: plain C++ functions registered by name.
// Vertex functions run per vertex; fragment functions shade a horizontal span of pixels
// at once (so no per-pixel indirect call); kernels process one row of the thread grid.

#include <cstddef>
#include <cstdint>

#include "Platform/Metal/MTLTypes.h"

class MTLTexture;

constexpr int MTLMaxBindings = 8;
constexpr int MTLMaxVaryings = 12;

struct MTLVertexArguments {
    const void* buffers[MTLMaxBindings] = {};
    std::size_t lengths[MTLMaxBindings] = {};
};

struct MTLVertexOut {
    simd_float4 position;                 // clip space
    float varyings[MTLMaxVaryings] = {};  // interpolated linearly over the primitive
};

struct MTLFragmentArguments {
    const MTLTexture* textures[MTLMaxBindings] = {};
    const void* buffers[MTLMaxBindings] = {};
    std::size_t lengths[MTLMaxBindings] = {};
};

// Pixels x .. x + count - 1 of row y; varyings hold the values at the centre of pixel x
// and steps their change from one pixel to the next.
struct MTLFragmentSpan {
    int x = 0, y = 0, count = 0;
    const float* varyings = nullptr;
    const float* steps = nullptr;
    // Offered when blending is off and the target is bgra8Unorm: the target bytes of pixel x.
    // A function that writes them itself (a plain copy) sets wroteTarget instead of filling out.
    std::uint8_t* directTarget = nullptr;
    mutable bool wroteTarget = false;
    // Offered when the target blends premultiplied source-over and is bgra8Unorm: the target bytes
    // of pixel x, onto which a function may blend its colours itself with MTLBlend::premultipliedOver
    // (and set wroteTarget) instead of filling out.
    std::uint8_t* overTarget = nullptr;
    // Offered when the target blends source-over: a function whose colours are one colour with
    // per-pixel weights on its alpha, {c.x, c.y, c.z, c.w * weight}, may write the count weights
    // here and set color and weighted instead of filling out, which spares building the colours.
    float* weights = nullptr;
    mutable simd_float4 color{};
    mutable bool weighted = false;
    // Offered with weights when the target is bgra8Unorm (bgraTarget) or rgba8Unorm: the target
    // bytes of pixel x, onto which such a function may blend its colour itself with MTLBlendLanes'
    // sourceOver (and set wroteTarget) instead of writing the weights.
    std::uint8_t* sourceOverTarget = nullptr;
    bool bgraTarget = false;
};

struct MTLComputeArguments {
    MTLTexture* textures[MTLMaxBindings] = {};
    const void* buffers[MTLMaxBindings] = {};
    std::size_t lengths[MTLMaxBindings] = {};
    MTLSize threadsPerGrid;
};

using MTLVertexFunctionPointer = void (*)(const MTLVertexArguments&, std::uint32_t vertexID, MTLVertexOut& out);
// Writes span.count colours (red, green, blue, alpha in x, y, z, w) to out.
using MTLFragmentFunctionPointer = void (*)(const MTLFragmentArguments&, const MTLFragmentSpan&, simd_float4* out);
// Runs the threads (x, y) for x in [x0, x1) of the grid; threads outside a texture must be ignored.
using MTLKernelFunctionPointer = void (*)(const MTLComputeArguments&, std::uint32_t y, std::uint32_t x0,
                                          std::uint32_t x1);
