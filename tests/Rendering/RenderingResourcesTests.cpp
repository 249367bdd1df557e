// The shared resources: geometry helpers, picture and texture conversions, clear, copy and flush.

#include <gtest/gtest.h>

#include "RenderingTestSupport.h"
#include "Src/Rendering/MTLTextureExtensions.h"
#include "Src/Rendering/Transform.h"

using namespace rendertest;

namespace {

// The size check leaves this helper on a mismatch, so the loop never reads past the end of actual.
void expectFloats(const std::vector<float>& actual, const std::vector<float>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6) << "index " << i;
}

// Multiplies by hand, column by column, so the matrix is checked without relying on the library's
// own product. The resulting w is not looked at.
void expectPoint(const simd_float4x4& m, simd_float4 p, simd_float3 expected) {
    const float x = m.columns[0].x * p.x + m.columns[1].x * p.y + m.columns[2].x * p.z + m.columns[3].x * p.w;
    const float y = m.columns[0].y * p.x + m.columns[1].y * p.y + m.columns[2].y * p.z + m.columns[3].y * p.w;
    const float z = m.columns[0].z * p.x + m.columns[1].z * p.y + m.columns[2].z * p.z + m.columns[3].z * p.w;
    EXPECT_NEAR(x, expected.x, 1e-6);
    EXPECT_NEAR(y, expected.y, 1e-6);
    EXPECT_NEAR(z, expected.z, 1e-6);
}

}  // namespace

// The group count is the size divided by 16, rounded down, plus one. So 1000 gives 62 + 1 = 63,
// and an exact multiple such as 32 gives 3 where 2 would cover it. Even size 0 gets one group.
// Kernels are therefore run past the texture's edge and have to ignore positions outside it.
TEST(RenderingResources, ThreadGroupsAlwaysOvershoot) {
    struct Case { std::size_t w, h, gw, gh; };
    for (const Case c : {Case{32, 32, 3, 3}, Case{0, 0, 1, 1}, Case{16, 16, 2, 2}, Case{1, 1, 1, 1},
                         Case{1000, 750, 63, 47}}) {
        const auto groups = RenderingResources::threadGroups(c.w, c.h);
        EXPECT_EQ(groups.first.width, c.gw);
        EXPECT_EQ(groups.first.height, c.gh);
        EXPECT_EQ(groups.first.depth, 1u);
        EXPECT_EQ(groups.second.width, 16u);
        EXPECT_EQ(groups.second.height, 16u);
        EXPECT_EQ(groups.second.depth, 1u);
    }
}

// The square reaches half its size to each side of the centre: 50 / 100 plus or minus 10 / 100
// gives 0.4 and 0.6. Corners are u, v pairs, with the larger v first. A horizontal flip swaps the
// u values, a vertical one swaps the v values, and the corner order stays the same.
TEST(RenderingResources, SquareTextureCoordinatesWithFlips) {
    expectFloats(RenderingResources::makeSquareTextureCoordinates(false, false, 50, 50, 100, 100, 20),
                 {0.4f, 0.6f, 0.6f, 0.6f, 0.4f, 0.4f, 0.6f, 0.4f});
    expectFloats(RenderingResources::makeSquareTextureCoordinates(true, false, 50, 50, 100, 100, 20),
                 {0.6f, 0.6f, 0.4f, 0.6f, 0.6f, 0.4f, 0.4f, 0.4f});
    expectFloats(RenderingResources::makeSquareTextureCoordinates(false, true, 50, 50, 100, 100, 20),
                 {0.4f, 0.4f, 0.6f, 0.4f, 0.4f, 0.6f, 0.6f, 0.6f});
    expectFloats(RenderingResources::makeSquareTextureCoordinates(true, true, 50, 50, 100, 100, 20),
                 {0.6f, 0.4f, 0.4f, 0.4f, 0.6f, 0.6f, 0.4f, 0.6f});
}

// Pixel positions map to clip space with y turned over, so pixel (0, 0) lands at (-1, 1) and the
// middle of the picture at (0, 0). The scale is the stamp size over each side, 10 / 100 and 10 /
// 50, which keeps the stamp square in pixels on a picture that is not.
TEST(RenderingResources, StampTransformPlacesTheQuad) {
    const Transform corner = RenderingResources::makeStampTransform(0, 0, 10, 100, 50);
    EXPECT_FLOAT_EQ(corner.position.x, -1);
    EXPECT_FLOAT_EQ(corner.position.y, 1);
    EXPECT_FLOAT_EQ(corner.scale.x, 0.1f);
    EXPECT_FLOAT_EQ(corner.scale.y, 0.2f);
    EXPECT_FLOAT_EQ(corner.scale.z, 0);
    const Transform centre = RenderingResources::makeStampTransform(50, 25, 10, 100, 50);
    EXPECT_FLOAT_EQ(centre.position.x, 0);
    EXPECT_FLOAT_EQ(centre.position.y, 0);
}

TEST(Transform, ModelMatrixIsTranslateScaleRotate) {
    expectPoint(Transform().modelMatrix(), {0.3f, -0.7f, 0.2f, 1}, {0.3f, -0.7f, 0.2f});
    Transform moved;
    moved.position = {0.5f, -0.5f, 0};
    moved.scale = {0.1f, 0.2f, 0};
    // Scaling comes before moving: x is 1 * 0.1 + 0.5 = 0.6 and y is 1 * 0.2 - 0.5 = -0.3.
    expectPoint(moved.modelMatrix(), {1, 1, 0, 1}, {0.6f, -0.3f, 0});
    expectPoint(moved.modelMatrix(), {1, 1, 5, 1}, {0.6f, -0.3f, 0});  // z scale 0 flattens
    Transform turned;
    turned.rotation = {0, 0, float(M_PI / 2)};
    turned.scale = {2, 1, 1};
    // The quarter turn takes (1, 0, 0) to (0, 1, 0) first, and the x scale of 2 then has nothing
    // to stretch.
    expectPoint(turned.modelMatrix(), {1, 0, 0, 1}, {0, 1, 0});  // T·R·S would give (0, 2, 0)
}

// The texture takes the size in points, not pixels, and drops the fraction: 3007 pixels at scale
// 10 are 300.7 points, so 300. A null picture gives a null texture. At scale 1 points and pixels
// agree, and 301 stays 301.
TEST(RenderingResources, MakeTextureTruncatesThePointSize) {
    EXPECT_EQ(RenderingResources::makeTexture(nullptr), nullptr);
    auto image = UIImage::create(solidImage(301, 201, {0, 0, 0, 255})->cgImage(), 1);
    // A picture of 300.7 x 200.2 points: scale chosen so the point size has fractions.
    auto fractional = UIImage::create(solidImage(3007, 2002, {10, 20, 30, 255})->cgImage(), 10);
    auto texture = RenderingResources::makeTexture(fractional);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 300u);
    EXPECT_EQ(texture->height(), 200u);
    EXPECT_EQ(texture->pixelFormat(), MTLPixelFormat::bgra8Unorm);
    // The picture is drawn at about a tenth of its pixel size, so a channel may be off by one from
    // rounding.
    EXPECT_TRUE(near(pixel(*texture, 150, 100), {10, 20, 30, 255}));
    EXPECT_EQ(RenderingResources::makeTexture(image)->width(), 301u);
}

// Only the top row is red, so a vertical flip in either direction of the conversion would put blue
// where red is expected.
TEST(RenderingResources, TextureRowsKeepThePictureUpright) {
    auto image = makeImage(4, 4, [](int, int y) { return y == 0 ? RGBA{255, 0, 0, 255} : RGBA{0, 0, 255, 255}; });
    auto texture = RenderingResources::makeTexture(image);
    EXPECT_EQ(pixel(*texture, 2, 0), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(pixel(*texture, 2, 3), (RGBA{0, 0, 255, 255}));
    auto back = toUIImage(texture);
    EXPECT_EQ(pixel(*back, 1, 0), (RGBA{255, 0, 0, 255}));
}

TEST(RenderingResources, ToUIImageReadsBGRABytes) {
    auto texture = RenderingResources::makeEmptyTexture(3, 2);
    const std::uint8_t red[4] = {0, 0, 255, 255};  // B, G, R, A
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) texture->replace(MTLRegionMake2D(x, y, 1, 1), 0, red, 4);
    const std::uint8_t dim[4] = {10, 20, 30, 40};  // every channel apart, premultiplied
    texture->replace(MTLRegionMake2D(0, 0, 1, 1), 0, dim, 4);
    auto image = toUIImage(texture);
    EXPECT_EQ(image->scale(), 1);
    EXPECT_EQ(image->size().width, 3);
    EXPECT_EQ(image->size().height, 2);
    EXPECT_EQ(pixel(*image, 2, 1), (RGBA{255, 0, 0, 255}));
    // The bytes swap from B, G, R, A to R, G, B, A and stay premultiplied. Dividing by the alpha
    // of 40 would have raised the red from 30 to about 191.
    EXPECT_EQ(pixel(*image, 0, 0), (RGBA{30, 20, 10, 40}));
}

TEST(RenderingResources, EmptyTextureSizeIsTruncated) {
    auto texture = RenderingResources::makeEmptyTexture(1000.7, 800.2);
    EXPECT_EQ(texture->width(), 1000u);
    EXPECT_EQ(texture->height(), 800u);
    EXPECT_EQ(texture->usage(), MTLTextureUsageRenderTarget | MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite);
    // NaN has no integer size to truncate to, so the call must end the process with a message that
    // names the function.
    EXPECT_DEATH(RenderingResources::makeEmptyTexture(NAN, 10), "makeEmptyTexture");
}

// A command buffer passed in is only encoded into, and the caller decides when to commit it.
// Without one, clear makes and commits its own. The status is checked before each commit, and the
// pixels are read only after it, when the work has been done.
TEST(RenderingResources, ClearAndCopyCommitOnlyTheirOwnBuffers) {
    auto queue = RenderingResources::shared().commandQueue;
    auto texture = RenderingResources::makeEmptyTexture(4, 4);
    auto given = queue->makeCommandBuffer();
    clear(texture, {1, 0, 0, 1}, given);
    EXPECT_EQ(given->label, "ClearColor CommandBuffer");
    EXPECT_EQ(given->status(), MTLCommandBufferStatus::notEnqueued);
    given->commit();
    EXPECT_EQ(pixel(*texture, 3, 3), (RGBA{255, 0, 0, 255}));

    clear(texture, {0, 1, 0, 1});  // its own buffer, committed at once
    EXPECT_EQ(pixel(*texture, 0, 0), (RGBA{0, 255, 0, 255}));

    auto target = RenderingResources::makeEmptyTexture(4, 4);
    auto copyBuffer = queue->makeCommandBuffer();
    copyTo(texture, target, copyBuffer);
    // clear labels the buffer it is given, but copyTo leaves the label alone.
    EXPECT_TRUE(copyBuffer->label.empty());
    EXPECT_EQ(copyBuffer->status(), MTLCommandBufferStatus::notEnqueued);
    copyBuffer->commit();
    EXPECT_EQ(pixel(*target, 2, 2), (RGBA{0, 255, 0, 255}));
}

// Lengths are in bytes: eight floats of 4 bytes make 32, and a single float makes 4.
// brushTexture() follows isSmoothBrush, which starts as true, so it returns the smooth texture.
TEST(RenderingResources, BuffersAndBrush) {
    EXPECT_EQ(RenderingResources::makeBuffer({1, 2, 3, 4, 5, 6, 7, 8})->length(), 32u);
    EXPECT_EQ(RenderingResources::makeValueBuffer(0.5f)->length(), 4u);
    auto& resources = RenderingResources::shared();
    EXPECT_EQ(resources.standardVertexBuffer->length(), 32u);
    EXPECT_TRUE(resources.isSmoothBrush);
    ASSERT_NE(resources.smoothBrushTexture, nullptr);
    EXPECT_EQ(resources.brushTexture(), resources.smoothBrushTexture);
    EXPECT_NE(resources.solidburshTexture, resources.smoothBrushTexture);
    RenderingResources::flush();  // nothing pending: returns at once
}
