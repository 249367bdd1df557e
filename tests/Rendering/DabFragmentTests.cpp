// Restore and clone dabs read the picture's texel rows straight where their coordinates step one
// texel per pixel; what they paint stays within one byte level of filtering every pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/Metal/MTLLibrary.h"
#include "Platform/Metal/MTLTexture.h"
#include "Src/Rendering/RenderingResources.h"

namespace {

// Calls the restore and clone fragment functions directly, with hand-built arguments and a span of
// pixels, and holds every output against a plain bilinear reference. The cases vary the offset,
// direction, step and overhang of the picture coordinates. Both results are turned into bytes
// before they are compared, so the tolerance is one byte level.
constexpr int kW = 23, kH = 9;

std::uint8_t level(float v) { return MTLTexture::unorm8(v); }

// Neighbouring texels differ by 71 across and 29 down, modulo 256, so a read that is off by one
// texel lands far outside the tolerance.
MTLTexture makePicture() {
    MTLTexture picture(MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormat::bgra8Unorm, kW, kH, false));
    for (std::size_t y = 0; y < kH; ++y)
        for (std::size_t x = 0; x < kW; ++x)
            for (std::size_t c = 0; c < 4; ++c) picture.row(y)[x * 4 + c] = std::uint8_t((x * 71 + y * 29 + c * 113) % 256);
    return picture;
}

// Only alpha carries the brush's weight. The first column is fully transparent; the others reach 4
// * 50 + 4 * 7 = 228 at most, so the modulo never wraps.
MTLTexture makeBrush() {
    MTLTexture brush(MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormat::bgra8Unorm, 5, 5, false));
    for (std::size_t y = 0; y < 5; ++y)
        for (std::size_t x = 0; x < 5; ++x) brush.row(y)[x * 4 + 3] = std::uint8_t(x == 0 ? 0 : (x * 50 + y * 7) % 256);
    return brush;
}

// v has no step, because a span stays on one picture row or between the same two rows.
struct Case {
    const char* name;
    float u, du, v;  // the picture coordinate of the first pixel and its step along the span
    int count;
};

// Texel t's centre, as a coordinate.
float centre(float t, int size) { return (t + 0.5f) / float(size); }

// "Past the right edge" starts at texel 10.4 of 23: pixel 12 reads at 22.9 / 23, still inside, and
// pixel 13 at 23.9 / 23, outside. "Past the bottom edge" has v at exactly 1, which the inclusive
// clip test still accepts. "A scaled read" steps 0.7 texel, so its rows cannot be copied texel for
// pixel.
const Case kCases[] = {
    {"on texel centres", centre(2, kW), 1.0f / kW, centre(4, kH), 17},
    {"centres with rounding noise", centre(3, kW) + 2e-5f / kW, 1.0f / kW, centre(5, kH) - 3e-5f / kH, 19},
    {"a fractional offset", centre(1.3f, kW), 1.0f / kW, centre(2.6f, kH), 20},
    {"flipped", centre(21, kW), -1.0f / kW, centre(6, kH), 20},
    {"flipped between texels", centre(20.25f, kW), -1.0f / kW, centre(0.5f, kH), 18},
    {"one pixel", centre(7.5f, kW), 1.0f / kW, centre(8, kH), 1},
    {"past the right edge", centre(10.4f, kW), 1.0f / kW, centre(3, kH), 14},
    {"past the bottom edge", centre(1, kW), 1.0f / kW, centre(8.5f, kH), 12},
    {"left of the picture", centre(-3, kW), 1.0f / kW, centre(1, kH), 10},
    {"a scaled read", centre(1, kW), 0.7f / kW, centre(2, kH), 25},
};

// What filtering each pixel gives: the sampler's bilinear read scaled by the brush and opacity.
simd_float4 filtered(const MTLTexture& picture, const MTLTexture& brush, float u, float v, float bu, float bv,
                     float opacity, bool clipsToPicture) {
    const float weight = brush.sampleLinear(bu, bv).w * opacity;
    // Written as a negation so that a NaN weight also paints nothing.
    if (!(weight > 0)) return {};
    // Applies to the clone shader alone; restore goes on sampling beyond the edges.
    if (clipsToPicture && !(u >= 0 && u <= 1 && v >= 0 && v <= 1)) return {};
    const simd_float4 s = picture.sampleLinear(u, v);
    return {s.x * weight, s.y * weight, s.z * weight, s.w * weight};
}

}  // namespace

TEST(DabFragment, TexelRowReadsStayWithinOneLevelOfFiltering) {
    const MTLTexture picture = makePicture();
    const MTLTexture brush = makeBrush();
    const float opacity = 0.8f;
    struct Shader { const char* name; int pictureSlot, brushSlot; bool clipsToPicture; };
    // The shaders expect the brush in different texture slots, so the table carries the slot
    // numbers used for binding below.
    const Shader shaders[] = {{"restoreDrawerFragment", 0, 2, false}, {"cloneStampFragment", 0, 1, true}};
    for (const Shader& shader : shaders) {
        auto function = RenderingResources::shared().defaultLibrary->makeFunction(shader.name);
        ASSERT_NE(function, nullptr) << shader.name;
        for (const Case& c : kCases) {
            // The brush coordinate runs from 0.02 and stays below 0.98 whatever the count, so each
            // span crosses nearly the whole brush.
            const float bu = 0.02f, bdu = 0.96f / float(c.count), bv = 0.4f;
            // The order is brush u, v and then picture u, v. Each step is the change per pixel.
            const float varyings[4] = {bu, bv, c.u, c.v}, steps[4] = {bdu, 0, c.du, 0};
            // Takes addresses of the picture, brush and opacity, so these must outlive the call.
            MTLFragmentArguments args;
            args.textures[shader.pictureSlot] = &picture;
            args.textures[shader.brushSlot] = &brush;
            args.buffers[0] = &opacity;
            args.lengths[0] = sizeof(opacity);
            MTLFragmentSpan span{0, 0, c.count, varyings, steps};
            std::vector<simd_float4> out(std::size_t(c.count));
            function->fragment()(args, span, out.data());
            for (int i = 0; i < c.count; ++i) {
                // Coordinates are computed from the span's start for each pixel, not by repeated
                // adding, so rounding errors do not pile up in the reference.
                const simd_float4 expected = filtered(picture, brush, c.u + c.du * float(i), c.v, bu + bdu * float(i),
                                                      bv, opacity, shader.clipsToPicture);
                const simd_float4 got = out[std::size_t(i)];
                const float e[4] = {expected.x, expected.y, expected.z, expected.w}, g[4] = {got.x, got.y, got.z, got.w};
                for (int ch = 0; ch < 4; ++ch)
                    ASSERT_LE(std::abs(int(level(g[ch])) - int(level(e[ch]))), 1)
                        << shader.name << ", " << c.name << ", pixel " << i << ", channel " << ch;
            }
        }
    }
}
