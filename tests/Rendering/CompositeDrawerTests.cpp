// Masked, transform and combine drawers.

#include <gtest/gtest.h>

#include "Platform/GLKit/GLKMath.h"
#include "RenderingTestSupport.h"
#include "Src/Rendering/CombineImageDrawer.h"
#include "Src/Rendering/MTLTextureExtensions.h"
#include "Src/Rendering/MaskedMetalDrawer.h"
#include "Src/Rendering/TransformDrawer.h"

using namespace rendertest;

// Feeds small synthetic pictures to three drawers and reads single pixels back from what they
// paint. The masking tests cover both the picture call, which returns a new image or null, and the
// texture call, which paints a quad into a given target. Where a target is cleared first, its
// colour tells untouched pixels from painted ones. A draw recorded into the caller's own command
// buffer reaches the target only once that buffer is committed.
TEST(MaskedMetalDrawer, MaskedImageKeepsThePictureWhereTheMaskIsBlack) {
    auto photo = solidImage(600, 400, {50, 100, 150, 255});
    auto mask = makeImage(600, 400, [](int x, int) { return x < 300 ? RGBA{0, 0, 0, 255} : RGBA{255, 255, 255, 255}; });
    auto result = MaskedMetalDrawer().maskedImage(photo, mask);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->size().width, 600);
    EXPECT_EQ(result->size().height, 400);
    EXPECT_EQ(result->scale(), 1);
    EXPECT_EQ(pixel(*result, 100, 200), (RGBA{50, 100, 150, 255}));
    EXPECT_EQ(pixel(*result, 500, 200)[3], 0);
    EXPECT_EQ(MaskedMetalDrawer().maskedImage(nullptr, mask), nullptr);
}

TEST(MaskedMetalDrawer, UncoveredAreaIsOpaqueBlack) {
    auto target = RenderingResources::makeEmptyTexture(8, 8);
    // White differs from both expected colours, so the black found outside the quad must come from
    // the draw itself.
    clear(target, {1, 1, 1, 1});
    // The floats are four x, y corners in clip space. With x running from -1 to 0 the quad fills
    // columns 0 to 3 of 8, so column 1 is picture and column 7 is outside.
    MaskedMetalDrawer().draw(solidTexture(4, 4, {255, 0, 0, 255}), solidTexture(4, 4, {0, 0, 0, 255}), target, nullptr,
                             {-1, -1, 0, -1, -1, 1, 0, 1});
    EXPECT_EQ(pixel(*target, 1, 1), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(pixel(*target, 7, 1), (RGBA{0, 0, 0, 255}));
}

TEST(TransformDrawer, IdentityCoversTheTargetAndGivenBuffersWait) {
    auto target = RenderingResources::makeEmptyTexture(8, 8);
    clear(target, {0, 0, 1, 1});
    auto buffer = RenderingResources::shared().commandQueue->makeCommandBuffer();
    TransformDrawer().draw(solidTexture(4, 4, {0, 255, 0, 255}), GLKMatrix4Identity, target, {}, {}, buffer);
    EXPECT_EQ(buffer->status(), MTLCommandBufferStatus::notEnqueued);
    // Still the blue of the clear: the draw has only been recorded so far.
    EXPECT_EQ(pixel(*target, 4, 4), (RGBA{0, 0, 255, 255}));
    buffer->commit();
    EXPECT_EQ(pixel(*target, 0, 0), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(pixel(*target, 7, 7), (RGBA{0, 255, 0, 255}));
}

TEST(TransformDrawer, ShrunkLayerLeavesOpaqueBlackAround) {
    auto target = RenderingResources::makeEmptyTexture(8, 8);
    // Scaling by 0.5 leaves the layer between -0.5 and 0.5 in clip space, which is pixels 2 to 5
    // of 8.
    TransformDrawer().draw(solidTexture(4, 4, {0, 255, 0, 255}), GLKMatrix4MakeScale(0.5f, 0.5f, 1), target);
    EXPECT_EQ(pixel(*target, 4, 4), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(pixel(*target, 0, 0), (RGBA{0, 0, 0, 255}));
}

TEST(CombineImageDrawer, BlendsByTheSourceAlpha) {
    struct Case { RGBA source; RGBA expected; };
    // Sources are premultiplied pictures; their straight colour is blended by alpha, and the
    // alpha channel blends the same way (0.5 over opaque gives 0.75).
    for (const Case c : {Case{{0, 0, 0, 0}, {200, 0, 0, 255}}, Case{{0, 200, 0, 255}, {0, 200, 0, 255}},
                         Case{{0, 100, 0, 128}, {100, 100, 0, 191}}}) {
        auto target = RenderingResources::makeEmptyTexture(4, 4);
        clear(target, {200 / 255.0f, 0, 0, 1});
        CombineImageDrawer().draw(solidTexture(4, 4, c.source), target);
        // Third case: alpha 128 is about 0.5, so half of the red 200 stays and the premultiplied
        // green 100 is added whole, giving 100, 100. The tolerance of 2 absorbs byte rounding.
        EXPECT_TRUE(near(pixel(*target, 2, 2), c.expected, 2)) << describe(pixel(*target, 2, 2));
    }
}
