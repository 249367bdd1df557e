// The brush stamp fragment's row-at-a-time path gives exactly the per-pixel bilinear alpha.

#include <gtest/gtest.h>

#include <vector>

#include "Platform/Metal/MTLBlendWide.h"
#include "Platform/Metal/MTLLibrary.h"
#include "Platform/Metal/MTLTexture.h"
#include "Src/Rendering/RenderingResources.h"

namespace {

// The per-pixel bilinear alpha with clamp to edge, written out plainly.
float referenceAlpha(const MTLTexture& brush, float u, float v) {
    const float w = float(brush.width()), h = float(brush.height());
    float tx = u * w - 0.5f, ty = v * h - 0.5f;
    tx = tx < -1 ? -1 : (tx > w ? w : tx);
    ty = ty < -1 ? -1 : (ty > h ? h : ty);
    const int x = int(tx + 1) - 1, y = int(ty + 1) - 1;
    const float fx = tx - x, fy = ty - y;
    const int lastX = int(brush.width()) - 1, lastY = int(brush.height()) - 1;
    const auto clampTo = [](int i, int last) { return i < 0 ? 0 : (i > last ? last : i); };
    const int x0 = clampTo(x, lastX), x1 = clampTo(x + 1, lastX), y0 = clampTo(y, lastY), y1 = clampTo(y + 1, lastY);
    const std::uint8_t* r0 = brush.row(std::size_t(y0)) + 3;
    const std::uint8_t* r1 = brush.row(std::size_t(y1)) + 3;
    const float top = r0[x0 * 4] + (r0[x1 * 4] - r0[x0 * 4]) * fx;
    const float bottom = r1[x0 * 4] + (r1[x1 * 4] - r1[x0 * 4]) * fx;
    return (top + (bottom - top) * fy) * (1.0f / 255.0f);
}

// Varied alphas everywhere, or a round brush: rows transparent at both ends, a transparent first
// row, a gap inside a row, and rows wider than one four-texel load.
MTLTexture makeBrush(bool round) {
    const std::size_t w = round ? 13 : 7, h = round ? 9 : 5;
    MTLTexture brush(MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormat::bgra8Unorm, w, h, false));
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const double dx = (double(x) - 6) / 6, dy = (double(y) - 4.5) / 4;
            const bool covered = !round || (dx * dx + dy * dy < 1 && !(y == 4 && x == 7));
            brush.row(y)[x * 4 + 3] = covered ? std::uint8_t((x * 53 + y * 97 + 11) % 255 + 1) : 0;
        }
    return brush;
}

// Spans along brush rows: (u, du) across, v down, count pixels.
struct Case {
    float u, du, v;
    int count;
};
const Case kCases[] = {
    {0.01f, 1 / 257.0f, 0.5f, 257},  // a stamp row inside the brush
    {-0.3f, 0.01f, 0.1f, 50},        // starts left of the brush
    {0.9f, 0.013f, 0.95f, 40},       // runs past its right and bottom edges
    {0.2f, 0.003f, -0.4f, 300},      // above it, longer than one batch
    {0.5f, 0, 1.7f, 3},              // one column, below it
    {1.2f, -0.02f, 0.33f, 97},       // right to left
    {0.37f, 0.1f, 0.61f, 1},
    {0.03f, 0.0031f, 0.02f, 311},    // the transparent first row
    {-0.05f, 1.1f / 64, 0.47f, 64},  // across the row with the gap
    {0.98f, -0.9f / 45, 0.75f, 45},  // right to left across transparent ends
    {0.12f, 0.0004f, 0.3f, 5},       // short, within one transparent end
};

// The general blend of one channel: source-over at alpha a, in the general path's order, rounded.
std::uint8_t blendByte(float source, float a, std::uint8_t destination) {
    const float v = source * a + destination * (1.0f / 255.0f) * (1 - a);
    return v > 0 ? (v < 1 ? std::uint8_t(v * 255.0f + 0.5f) : 255) : 0;
}

}  // namespace

TEST(BrushFragment, RowPathMatchesPerPixelBilinearAlpha) {
    // Eight columns at a time where the processor can, and four at a time.
    for (int pass = 0; pass < 4; ++pass) {
        const bool round = pass % 2 == 1;
        MTLBlendWide::setEnabled(pass < 2);
        const MTLTexture brush = makeBrush(round);
        auto function = RenderingResources::shared().defaultLibrary->makeFunction("maskDrawerFragment");
        ASSERT_NE(function, nullptr);
        const simd_float4 color{1, 1, 1, 0.75f};

        for (const Case& c : kCases) {
            const float varyings[2] = {c.u, c.v}, steps[2] = {c.du, 0};
            MTLFragmentArguments args;
            args.textures[0] = &brush;
            args.buffers[0] = &color;
            args.lengths[0] = sizeof(color);
            MTLFragmentSpan span{0, 0, c.count, varyings, steps};
            std::vector<simd_float4> out(std::size_t(c.count));
            function->fragment()(args, span, out.data());
            for (int i = 0; i < c.count; ++i) {
                const float expected = color.w * referenceAlpha(brush, c.u + c.du * i, c.v);
                ASSERT_EQ(out[std::size_t(i)].w, expected)
                    << (round ? "round" : "varied") << " u " << c.u << " pixel " << i;
                ASSERT_EQ(out[std::size_t(i)].x, 1.0f);
            }
        }
    }
    MTLBlendWide::setEnabled(true);
}

// A stamp that blends onto its target itself gives the general blend's bytes of its alphas: in both
// byte orders, grey and coloured, over grey and coloured pixels, eight and four lanes at a time.
TEST(BrushFragment, BlendingOntoTheTargetGivesTheGeneralBlendsBytes) {
    auto function = RenderingResources::shared().defaultLibrary->makeFunction("maskDrawerFragment");
    ASSERT_NE(function, nullptr);
    const simd_float4 colors[] = {{1, 1, 1, 1}, {0, 0, 0, 1}, {0.2f, 0.7f, 0.4f, 0.75f}};
    for (int pass = 0; pass < 4; ++pass) {
        const bool round = pass % 2 == 1;
        MTLBlendWide::setEnabled(pass < 2);
        const MTLTexture brush = makeBrush(round);
        for (const simd_float4& color : colors)
            for (bool bgra : {true, false})
                for (bool grey : {true, false})
                    for (const Case& c : kCases) {
                        std::vector<std::uint8_t> target(std::size_t(c.count) * 4);
                        for (std::size_t i = 0; i < target.size(); ++i)
                            target[i] =
                                grey ? std::uint8_t(i / 4 * 37 + (i % 4 == 3 ? 101 : 0)) : std::uint8_t(i * 53 + 7);
                        if (grey)
                            for (std::size_t i = 0; i < target.size(); i += 4) target[i + 3] = 255 - target[i];
                        const std::vector<std::uint8_t> before = target;
                        const float varyings[2] = {c.u, c.v}, steps[2] = {c.du, 0};
                        MTLFragmentArguments args;
                        args.textures[0] = &brush;
                        args.buffers[0] = &color;
                        args.lengths[0] = sizeof(color);
                        std::vector<float> weights(std::size_t(c.count));
                        MTLFragmentSpan span{0, 0, c.count, varyings, steps};
                        span.weights = weights.data();
                        span.sourceOverTarget = target.data();
                        span.bgraTarget = bgra;
                        std::vector<simd_float4> out(std::size_t(c.count));
                        function->fragment()(args, span, out.data());
                        ASSERT_TRUE(span.wroteTarget);
                        const int r = bgra ? 2 : 0, b = bgra ? 0 : 2;
                        for (int i = 0; i < c.count; ++i) {
                            const float a = color.w * referenceAlpha(brush, c.u + c.du * i, c.v);
                            const std::uint8_t* was = &before[std::size_t(i) * 4];
                            const std::uint8_t* is = &target[std::size_t(i) * 4];
                            const std::uint8_t expected[4] = {blendByte(color.x, a, was[r]),
                                                              blendByte(color.y, a, was[1]),
                                                              blendByte(color.z, a, was[b]), blendByte(a, a, was[3])};
                            ASSERT_EQ(is[r], expected[0]) << "u " << c.u << " pixel " << i << " bgra " << bgra;
                            ASSERT_EQ(is[1], expected[1]) << "u " << c.u << " pixel " << i << " bgra " << bgra;
                            ASSERT_EQ(is[b], expected[2]) << "u " << c.u << " pixel " << i << " bgra " << bgra;
                            ASSERT_EQ(is[3], expected[3]) << "u " << c.u << " pixel " << i << " bgra " << bgra;
                        }
                    }
    }
    MTLBlendWide::setEnabled(true);
}
