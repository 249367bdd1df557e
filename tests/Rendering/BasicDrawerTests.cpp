// The basic drawer and the drawer convention: clearing, opacity, custom quads, who commits.

#include <gtest/gtest.h>

#include "Platform/Metal/MTLRasterizer.h"
#include "RenderingTestSupport.h"
#include "Src/Rendering/BasicDrawer.h"
#include "Src/Rendering/MTLTextureExtensions.h"

using namespace rendertest;

namespace {

// Counts presentations, so a test can tell whether and when a draw's commit reached the drawable.
struct CountingDrawable : MTLDrawable {
    int presented = 0;
    void present() override { ++presented; }
};

}  // namespace

TEST(BasicDrawer, EmptyArraysStretchTheSourceOverTheTarget) {
    auto source = makeImage(2, 2, [](int x, int) { return x == 0 ? RGBA{255, 0, 0, 255} : RGBA{0, 0, 255, 255}; });
    auto target = RenderingResources::makeEmptyTexture(8, 8);
    BasicDrawer().draw(RenderingResources::makeTexture(source), target, nullptr);
    EXPECT_EQ(pixel(*target, 0, 7), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(pixel(*target, 7, 0), (RGBA{0, 0, 255, 255}));
}

// With equal sizes every pixel centre falls on a texel centre, so filtering has nothing to mix and
// the bytes must match exactly. The largest values, 36 * 5 = 180 and 22 * 9 = 198, stay within a
// byte, and the first, middle and last rows and columns are compared.
TEST(BasicDrawer, OneToOneCopyIsExact) {
    auto source = makeImage(37, 23, [](int x, int y) { return RGBA{uint8_t(x * 5), uint8_t(y * 9), 7, 255}; });
    auto target = RenderingResources::makeEmptyTexture(37, 23);
    BasicDrawer().draw(RenderingResources::makeTexture(source), target, nullptr);
    for (int y : {0, 11, 22})
        for (int x : {0, 18, 36}) EXPECT_EQ(pixel(*target, x, y), pixel(*source, x, y)) << x << "," << y;
}

TEST(BasicDrawer, AlphaScalesTheCopy) {
    auto target = RenderingResources::makeEmptyTexture(4, 4);
    BasicDrawer().draw(solidTexture(4, 4, {200, 100, 50, 255}), target, nullptr, {}, {}, nullptr, 0.5f);
    // Opacity scales all four channels, alpha included: 200, 100, 50 become 100, 50, 25, and 255
    // becomes 127.5, which the tolerant comparison accepts as 128.
    EXPECT_TRUE(near(pixel(*target, 1, 1), {100, 50, 25, 128}));
}

TEST(BasicDrawer, ClearsToTransparentOutsideCustomVertices) {
    auto target = RenderingResources::makeEmptyTexture(8, 8);
    // Opaque white beforehand means that a transparent pixel at the end can only come from the
    // draw's own clear.
    clear(target, {1, 1, 1, 1});
    // The left half of the target only.
    BasicDrawer().draw(solidTexture(2, 2, {0, 255, 0, 255}), target, nullptr, {-1, -1, 0, -1, -1, 1, 0, 1});
    // In clip space the centre of column 1 is 1.5 / 8 * 2 - 1 = -0.625, inside the quad that ends
    // at 0; column 6 lies at 0.625, outside it.
    EXPECT_EQ(pixel(*target, 1, 4), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(pixel(*target, 6, 4), (RGBA{0, 0, 0, 0}));
}

TEST(BasicDrawer, GivenCommandBufferWaitsForTheCallersCommit) {
    auto target = RenderingResources::makeEmptyTexture(4, 4);
    clear(target, {0, 0, 0, 1});
    auto drawable = std::make_shared<CountingDrawable>();
    auto buffer = RenderingResources::shared().commandQueue->makeCommandBuffer();
    BasicDrawer().draw(solidTexture(4, 4, {255, 255, 255, 255}), target, drawable, {}, {}, buffer);
    // Until the caller commits, the draw is only recorded: nothing is presented and the target
    // keeps its black.
    EXPECT_EQ(buffer->status(), MTLCommandBufferStatus::notEnqueued);
    EXPECT_EQ(drawable->presented, 0);
    EXPECT_EQ(pixel(*target, 0, 0), (RGBA{0, 0, 0, 255}));
    buffer->commit();
    EXPECT_EQ(drawable->presented, 1);
    EXPECT_EQ(pixel(*target, 0, 0), (RGBA{255, 255, 255, 255}));

    auto own = std::make_shared<CountingDrawable>();
    BasicDrawer().draw(solidTexture(4, 4, {0, 0, 0, 255}), target, own);
    EXPECT_EQ(own->presented, 1);  // committed by the drawer itself
}

TEST(BasicDrawer, InstancesShareOnePipeline) {
    // Taken before this test makes an instance, so the later comparison shows that neither
    // constructing drawers nor drawing replaces the pipeline.
    const auto* first = BasicDrawer::pipelineState().get();
    BasicDrawer a, b;
    a.draw(solidTexture(2, 2, {1, 2, 3, 255}), RenderingResources::makeEmptyTexture(2, 2), nullptr);
    EXPECT_EQ(BasicDrawer::pipelineState().get(), first);
    EXPECT_NE(first, nullptr);
}

// Quads sampled several pixels at a time give the per-pixel sampler's bytes: magnified like the
// loupe, shrunk, shifted by fractions, reaching past every edge, and onto targets of odd widths.
TEST(BasicDrawer, FilteredRowsGiveThePerPixelSamplersBytes) {
    // All four channels vary with position, and the products wrap past 255, so a sample taken from
    // a neighbouring texel is likely to change some byte.
    auto source = RenderingResources::makeTexture(makeImage(61, 47, [](int x, int y) {
        return RGBA{std::uint8_t(x * 7 + y), std::uint8_t(x * y), std::uint8_t(200 - y * 3), std::uint8_t(x * 4 + 3)};
    }));
    struct Quad {
        const char* name;
        int width, height;
        // Pairs of u and v for bottom left, bottom right, top left, top right; v grows downwards,
        // so 0, 1, 1, 1, 0, 0, 1, 0 shows the whole picture upright.
        std::vector<float> coordinates;  // texture coordinates of the standard quad's corners
    };
    const Quad quads[] = {
        {"magnified around a point", 96, 96, {0.31f, 0.72f, 0.52f, 0.72f, 0.31f, 0.44f, 0.52f, 0.44f}},
        {"shrunk", 23, 17, {0, 1, 1, 1, 0, 0, 1, 0}},
        {"shifted by fractions", 61, 47, {0.013f, 1.007f, 1.013f, 1.007f, 0.013f, 0.007f, 1.013f, 0.007f}},
        {"past every edge", 37, 29, {-0.3f, 1.4f, 1.2f, 1.4f, -0.3f, -0.25f, 1.2f, -0.25f}},
        {"mirrored", 33, 31, {0.9f, 0.1f, 0.05f, 0.1f, 0.9f, 0.95f, 0.05f, 0.95f}},
    };
    for (const Quad& quad : quads) {
        const auto draw = [&](bool general) {
            MTLRasterizer::setGeneralPathsOnly(general);
            auto target = RenderingResources::makeEmptyTexture(quad.width, quad.height);
            BasicDrawer().draw(source, target, nullptr, {}, quad.coordinates);
            // Flushed while the switch is still set, so that pending work runs on the chosen path;
            // the switch is static and is then put back for whatever draws next.
            RenderingResources::flush();
            MTLRasterizer::setGeneralPathsOnly(false);
            return textureBytes(*target);
        };
        const auto general = draw(true), fast = draw(false);
        const long at = firstDifference(general, fast);
        // The byte offset is turned into a pixel for the message: at width 96, byte 1000 is pixel
        // 250, which is column 58 of row 2.
        EXPECT_EQ(at, -1) << quad.name << ": pixel " << at / 4 % quad.width << ", " << at / 4 / quad.width;
    }
}
