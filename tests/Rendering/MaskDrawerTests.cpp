// The mask drawer: stamps, the 0.75 blend, stroke buffers, merging and loading.

#include <gtest/gtest.h>

#include "RenderingTestSupport.h"
#include "Src/Rendering/MTLTextureExtensions.h"
#include "Src/Rendering/MaskDrawer.h"

using namespace rendertest;

namespace {

// Paints stamps, merges and loaded pictures into a mask and reads pixels back, with white as
// marked and black as unmarked. Stamps need an open stroke: beginStroke opens a command buffer,
// drawBrushStamp records into it, and endStroke makes the result visible. Merging and loading are
// called outside a stroke. The empty flag is cleared by stamping or by a successful load, whatever
// the pixels end up as.
const RGBA kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

// Wraps one stamp in a complete stroke, so its effect can be read as soon as this returns.
void stamp(MaskDrawer& drawer, OperationType mode, double x, double y, float size) {
    drawer.beginStroke();
    drawer.drawBrushStamp(mode, x, y, size);
    drawer.endStroke();
}

}  // namespace

TEST(MaskDrawer, StartsOpaqueBlackAtTheTruncatedSize) {
    MaskDrawer drawer(false, 1000.7, 800.2);
    EXPECT_TRUE(drawer.isMaskEmpty);
    EXPECT_EQ(drawer.getMaskTexture()->width(), 1000u);
    EXPECT_EQ(drawer.getMaskTexture()->height(), 800u);
    auto mask = toUIImage(drawer.getMaskTexture());
    EXPECT_EQ(pixel(*mask, 0, 0), kBlack);
    // The last pixel at the truncated size, which shows that the black fill reaches the far
    // corner.
    EXPECT_EQ(pixel(*mask, 999, 799), kBlack);
}

TEST(MaskDrawer, StampColourFollowsTheMode) {
    struct Case { OperationType mode; RGBA centre; };
    for (const Case c : {Case{OperationType::draw, kWhite}, Case{OperationType::quick, kWhite},
                         Case{OperationType::remove, kBlack}, Case{OperationType::lasso, kBlack},
                         Case{OperationType::cloneStamp, kBlack}, Case{OperationType::restore, kBlack}}) {
        MaskDrawer drawer(false, 100, 100);
        stamp(drawer, OperationType::draw, 50, 50, 40);  // mark first, so black stamps show
        stamp(drawer, c.mode, 50, 50, 20);
        auto mask = toUIImage(drawer.getMaskTexture());
        EXPECT_EQ(pixel(*mask, 50, 50), c.centre) << int(c.mode);
        // 15 pixels above the centre: within the first stamp's radius of 20 but beyond the
        // second's 10.
        EXPECT_EQ(pixel(*mask, 50, 35), kWhite);  // inside the first stamp only
        EXPECT_EQ(pixel(*mask, 50, 5), kBlack);   // outside both
    }
}

TEST(MaskDrawer, StampCoversASizeSquareCentredOnThePoint) {
    MaskDrawer drawer(false, 100, 100);
    stamp(drawer, OperationType::draw, 40, 60, 30);
    auto mask = toUIImage(drawer.getMaskTexture());
    EXPECT_EQ(pixel(*mask, 40, 60), kWhite);
    EXPECT_EQ(pixel(*mask, 40, 47), kWhite);   // 13 px above: inside the disc
    EXPECT_EQ(pixel(*mask, 40, 43), kBlack);   // beyond the square's half side of 15
    EXPECT_EQ(pixel(*mask, 25, 45), kBlack);   // the square's corner lies outside the round brush
}

TEST(MaskDrawer, CornerStampCoversOnlyTheInsideQuarter) {
    MaskDrawer drawer(false, 50, 50);
    stamp(drawer, OperationType::draw, 0, 0, 20);
    auto mask = toUIImage(drawer.getMaskTexture());
    // Of a 20 pixel stamp on the corner only the part from 0 to 10 falls on the mask, so (2, 2) is
    // covered and (15, 15) is not.
    EXPECT_EQ(pixel(*mask, 2, 2), kWhite);
    EXPECT_EQ(pixel(*mask, 15, 15), kBlack);
}

TEST(MaskDrawer, ZeroSizeStampDrawsNothingButMarksTheMaskUsed) {
    MaskDrawer drawer(false, 20, 20);
    stamp(drawer, OperationType::draw, 10, 10, 0);
    // The flag records that a stamp was made, not that a pixel changed.
    EXPECT_FALSE(drawer.isMaskEmpty);
    EXPECT_EQ(pixel(*toUIImage(drawer.getMaskTexture()), 10, 10), kBlack);
}

TEST(MaskDrawer, HalfTransparentBrushBlendsAlphaToThreeQuarters) {
    // The soft brush at 256 pixels maps texel to pixel; find a texel of alpha near 0.5.
    MaskDrawer drawer(true, 256, 256);
    const auto brush = drawer.brushTexture();
    ASSERT_NE(brush, nullptr);
    // Walks right from the centre along the middle row until alpha falls to 128 or less. The bound
    // of 255 keeps the read inside the row if it never does.
    int column = 128;
    while (column < 255 && brush->row(128)[column * 4 + 3] > 128) ++column;
    // Alpha is the last of a pixel's four bytes, so column 200 would be read at byte 803.
    const float a = brush->row(128)[column * 4 + 3] / 255.0f;
    // A stamp of 256 centred on 128 covers the mask exactly, so the texel found above lands on the
    // pixel with the same column and row.
    stamp(drawer, OperationType::draw, 128, 128, 256);
    const RGBA value = pixel(*drawer.getMaskTexture(), column, 128);
    // Alpha is blended by itself over opaque black: a byte of 128 gives 0.252 + 0.498 = 0.75,
    // about 191. Colour is white times a over black, so it stays at 128.
    EXPECT_NEAR(value[3], (a * a + (1 - a)) * 255, 1.0);  // 0.75 at a = 0.5
    EXPECT_NEAR(value[0], a * 255, 1.0);
}

TEST(MaskDrawer, StampsStayInvisibleUntilEndStroke) {
    MaskDrawer drawer(false, 40, 40);
    drawer.beginStroke();
    drawer.drawBrushStamp(OperationType::draw, 20, 20, 10);
    // The stamp is only recorded at this point, so the mask still reads black.
    EXPECT_EQ(pixel(*toUIImage(drawer.getMaskTexture()), 20, 20), kBlack);
    drawer.endStroke();
    EXPECT_EQ(pixel(*toUIImage(drawer.getMaskTexture()), 20, 20), kWhite);
    drawer.endStroke();  // no open stroke: nothing happens
    EXPECT_EQ(drawer.commandBuffer, nullptr);
}

TEST(MaskDrawer, SecondBeginStrokeDropsTheFirstBuffer) {
    MaskDrawer drawer(false, 40, 40);
    drawer.beginStroke();
    drawer.drawBrushStamp(OperationType::draw, 10, 10, 8);
    // Replaces the open buffer without submitting it, so the stamp at (10, 10) is lost and only
    // the one at (30, 30) reaches the mask.
    drawer.beginStroke();
    drawer.drawBrushStamp(OperationType::draw, 30, 30, 8);
    drawer.endStroke();
    auto mask = toUIImage(drawer.getMaskTexture());
    EXPECT_EQ(pixel(*mask, 10, 10), kBlack);
    EXPECT_EQ(pixel(*mask, 30, 30), kWhite);
}

TEST(MaskDrawer, MergeMarksCoveredPixelsAndKeepsMarkedOnes) {
    MaskDrawer drawer(false, 60, 60);
    stamp(drawer, OperationType::draw, 10, 10, 10);
    // Alpha alone counts as coverage: a fully transparent texture changes nothing, although its
    // colour is black.
    drawer.mergeMask(solidTexture(60, 60, {0, 0, 0, 0}));
    auto unchanged = toUIImage(drawer.getMaskTexture());
    EXPECT_EQ(pixel(*unchanged, 10, 10), kWhite);
    EXPECT_EQ(pixel(*unchanged, 40, 40), kBlack);
    // A filled square from (30, 30) to (50, 50), transparent elsewhere.
    auto polygon = makeImage(60, 60, [](int x, int y) {
        // The upper bounds are exclusive, so pixels 30 to 49 are filled. The fill is red, yet the
        // merged mask must read white there.
        return x >= 30 && x < 50 && y >= 30 && y < 50 ? RGBA{255, 0, 0, 255} : RGBA{0, 0, 0, 0};
    });
    drawer.mergeMask(RenderingResources::makeTexture(polygon));
    auto merged = toUIImage(drawer.getMaskTexture());
    EXPECT_EQ(pixel(*merged, 40, 40), kWhite);
    EXPECT_EQ(pixel(*merged, 10, 10), kWhite);
    EXPECT_EQ(pixel(*merged, 55, 55), kBlack);
    EXPECT_FALSE(drawer.isMaskEmpty);  // set by the stamp, untouched by merges
}

TEST(MaskDrawer, LoadMaskReplacesTheMaskExactly) {
    MaskDrawer drawer(false, 30, 20);
    // Black where x + y is a multiple of 3 and white elsewhere, so a picture loaded with a shift
    // would not match.
    auto picture = makeImage(30, 20, [](int x, int y) { return (x + y) % 3 ? kWhite : kBlack; });
    drawer.loadMask(picture);
    EXPECT_FALSE(drawer.isMaskEmpty);
    auto back = toUIImage(drawer.getMaskTexture());
    // The strides still meet both colours: (0, 0) is black and (4, 0) is white.
    for (int y = 0; y < 20; y += 7)
        for (int x = 0; x < 30; x += 4) EXPECT_EQ(pixel(*back, x, y), pixel(*picture, x, y));
}

TEST(MaskDrawer, LoadMaskIgnoresPicturesOfAnotherSize) {
    MaskDrawer drawer(false, 30, 20);
    // Neither this picture nor null may touch the mask or clear the empty flag, so one check after
    // both calls is enough.
    drawer.loadMask(solidImage(10, 10, kWhite));
    drawer.loadMask(nullptr);
    EXPECT_TRUE(drawer.isMaskEmpty);
    EXPECT_EQ(pixel(*toUIImage(drawer.getMaskTexture()), 5, 5), kBlack);
}
