// The clone-stamp model's source point and the clone-stamp and restore dabs.

#include <gtest/gtest.h>

#include "RenderingTestSupport.h"
#include "Src/ObjectRemoval/CloneStampModel.h"
#include "Src/Rendering/CloneStampDrawer.h"
#include "Src/Rendering/MTLTextureExtensions.h"
#include "Src/Rendering/RestoreDrawer.h"

using namespace rendertest;
using Type = CloneStampModel::CloneStampType;

// The finger has moved (30, 10) from its anchor (50, 50), so the source moves from (100, 100) to
// (130, 110). A flip negates the offset on its axis: a horizontal one gives x = 100 - 30 = 70. The
// zero canvas size turns clamping off.
TEST(CloneStampModel, SourceFollowsTheFingerMirroredByTheFlips) {
    struct Case { bool horizontal, vertical; CGPoint expected; };
    for (const Case c : {Case{false, false, {130, 110}}, Case{true, false, {70, 110}}, Case{false, true, {130, 90}},
                         Case{true, true, {70, 90}}}) {
        CloneStampModel model;
        model.referencePointInitialLocation = {100, 100};
        model.touchPointInitialLocation = CGPoint{50, 50};
        model.isHorizontallyFlip = c.horizontal;
        model.isVerticallyFlip = c.vertical;
        EXPECT_EQ(model.sourcePoint(80, 60, 0, 0), c.expected);
        EXPECT_EQ(model.sourcePoint(80, 60, 0, 0), c.expected);  // stable without clearing
    }
}

// With no anchor set, the first call stores the finger's position as the anchor. The offset is
// then zero and the source is the reference point itself, its x clamped from 1200 to 1000.
TEST(CloneStampModel, FirstTouchOfARunIsTheAnchorClampedToTheCanvas) {
    CloneStampModel model;
    model.referencePointInitialLocation = {1200, 30};
    model.touchPointInitialLocation.reset();
    EXPECT_EQ(model.sourcePoint(5, 5, 1000, 800), (CGPoint{1000, 30}));
    EXPECT_EQ(model.touchPointInitialLocation, (CGPoint{5, 5}));
}

// The finger stays at (0, 0), so the results show clamping alone: -20 rises to 0 and 5000 drops to
// 800. Both dimensions must be zero to switch it off; with a zero width and a height of 600, x is
// still clamped to 0.
TEST(CloneStampModel, ClampingIsOffOnlyForAZeroCanvas) {
    CloneStampModel model;
    model.referencePointInitialLocation = {-20, 5000};
    EXPECT_EQ(model.sourcePoint(0, 0, 1000, 800), (CGPoint{0, 800}));
    EXPECT_EQ(model.sourcePoint(0, 0, 0, 0), (CGPoint{-20, 5000}));
    EXPECT_EQ(model.sourcePoint(0, 0, 0, 600).x, 0);
}

// This type ignores the finger and does not record a first touch, so the anchor is still unset
// afterwards.
TEST(CloneStampModel, TextureTypeAlwaysAnswersTheAnchor) {
    CloneStampModel model;
    model.type = Type::Texture;
    model.referencePointInitialLocation = {7, 9};
    model.touchPointInitialLocation.reset();
    EXPECT_EQ(model.sourcePoint(300, 400, 1000, 1000), (CGPoint{7, 9}));
    EXPECT_FALSE(model.touchPointInitialLocation.has_value());
}

// Raw values are matched with their case, and an unknown one gives nullopt, not a default type.
TEST(CloneStampModel, TypesByRawValue) {
    EXPECT_EQ(CloneStampModel::rawValue(Type::SlideBack), "Slide Back");
    EXPECT_EQ(CloneStampModel::typeFromRawValue("Texture"), Type::Texture);
    EXPECT_EQ(CloneStampModel::typeFromRawValue("texture"), std::nullopt);
    EXPECT_EQ(CloneStampModel::allCases().front(), Type::Classic);
}

namespace {

const RGBA kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255};

// Left half red, right half blue; top-left quadrant marked green for the flips.
UIImageRef quadrantPicture() {
    // Green fills only x below 50 in the upper half, which puts a vertical green and red border at
    // x = 50 for the flip test to mirror.
    return makeImage(200, 200, [](int x, int y) {
        if (x < 100 && y < 100) return x < 50 ? RGBA{0, 255, 0, 255} : kRed;
        return x < 100 ? kRed : kBlue;
    });
}

// One stroke segment: the source stays as the picture was, the target starts as a copy of it and
// takes the dabs, and the buffer collects them until commit. Reading from a separate source keeps
// a dab from sampling paint laid down just before it.
struct DabRun {
    std::shared_ptr<MTLTexture> source, target;
    std::shared_ptr<MTLCommandBuffer> buffer = RenderingResources::shared().commandQueue->makeCommandBuffer();

    explicit DabRun(const UIImageRef& picture) {
        source = RenderingResources::makeTexture(picture);
        target = RenderingResources::makeEmptyTexture(source->width(), source->height());
        copyTo(source, target);
    }
    void commit() { buffer->commit(); }
};

}  // namespace

TEST(CloneStampDrawer, PointCloneCopiesTheSourceSquare) {
    // Both types must agree on the first dab, where the finger is the anchor and the source is the
    // reference point.
    for (Type type : {Type::Classic, Type::SlideBack}) {
        CloneStampModel model;
        model.type = type;
        model.referencePointInitialLocation = {150, 150};  // inside the blue half
        model.touchPointInitialLocation.reset();
        DabRun run(quadrantPicture());
        CloneStampDrawer().draw(model, run.source, run.target, run.buffer, 60, 150, 40, 1);
        EXPECT_EQ(pixel(*run.target, 60, 150), kRed);  // not committed yet
        run.commit();
        EXPECT_EQ(pixel(*run.target, 60, 150), kBlue);
        // The square reaches 20 px from its centre, so it covers y from 130 to 170; y = 120 is
        // beyond it.
        EXPECT_EQ(pixel(*run.target, 60, 120), kRed);  // outside the 40 px square
    }
}

TEST(CloneStampDrawer, FlipsMirrorTheSourceSquare) {
    // Source centred at (50, 50) on the green/red border of the top-left quadrant.
    for (bool flip : {false, true}) {
        CloneStampModel model;
        model.referencePointInitialLocation = {50, 50};
        model.touchPointInitialLocation.reset();
        model.isHorizontallyFlip = flip;
        DabRun run(quadrantPicture());
        CloneStampDrawer().draw(model, run.source, run.target, run.buffer, 150, 150, 40, 1);
        run.commit();
        const RGBA green{0, 255, 0, 255};
        // Column 146 is 4 px left of the dab's centre, so it reads source x = 46, which is green;
        // mirrored, it reads 54, which is red. The target is blue here beforehand, so either
        // colour must come from the dab.
        EXPECT_EQ(pixel(*run.target, 146, 150), flip ? kRed : green);
        EXPECT_EQ(pixel(*run.target, 154, 150), flip ? green : kRed);
    }
}

TEST(CloneStampDrawer, SourcesBeyondThePicturePaintNothing) {
    CloneStampModel model;
    model.referencePointInitialLocation = {-500, -500};
    model.touchPointInitialLocation.reset();
    DabRun run(quadrantPicture());
    CloneStampDrawer().draw(model, run.source, run.target, run.buffer, 150, 150, 40, 1);
    run.commit();
    // The picture's nearest corner is green, so an edge colour stretched outwards would show here.
    // Blue means the target was left alone.
    EXPECT_EQ(pixel(*run.target, 150, 150), kBlue);
}

TEST(CloneStampDrawer, LaterDabsOfASegmentKeepEarlierOnes) {
    // Two overlapping dabs in one buffer: the second's transparent corners lie on the first's paint.
    CloneStampModel model;
    model.referencePointInitialLocation = {150, 150};
    model.touchPointInitialLocation.reset();
    DabRun run(quadrantPicture());
    CloneStampDrawer drawer;
    // This dab also sets the anchor at (40, 160), so the next one reads around (172, 172), still
    // in the blue half.
    drawer.draw(model, run.source, run.target, run.buffer, 40, 160, 40, 1);
    drawer.draw(model, run.source, run.target, run.buffer, 62, 182, 40, 1);
    run.commit();
    // (45, 165) is painted by the first dab and lies in the second dab's transparent corner.
    EXPECT_TRUE(near(pixel(*run.target, 45, 165), kBlue, 6)) << describe(pixel(*run.target, 45, 165));
}

TEST(CloneStampDrawer, TextureStampCutsTheBoxOnceUntilCleared) {
    CloneStampModel model;
    model.type = Type::Texture;
    model.referencePointInitialBox = CGRect(120, 120, 60, 60);  // all blue
    DabRun run(quadrantPicture());
    CloneStampDrawer drawer;
    // The first dab cuts the reference box into a texture of its own, and later dabs reuse it. The
    // cut goes through the same command buffer, so its pixels are read only after the commit.
    drawer.draw(model, run.source, run.target, run.buffer, 50, 150, 40, 1);
    ASSERT_NE(drawer.cloneStampReferenceTextureForTypeTexture, nullptr);
    const auto cut = drawer.cloneStampReferenceTextureForTypeTexture;
    EXPECT_EQ(cut->width(), 60u);
    drawer.draw(model, run.source, run.target, run.buffer, 52, 150, 40, 1);
    EXPECT_EQ(drawer.cloneStampReferenceTextureForTypeTexture, cut);
    run.commit();
    EXPECT_EQ(pixel(*cut, 30, 30), kBlue);
    const RGBA painted = pixel(*run.target, 50, 150);
    EXPECT_GT(painted[2], 150);  // mostly the box's blue over the red picture
    // Seventy pixels above the dab, and x = 50 is the first red column beside the green.
    EXPECT_EQ(pixel(*run.target, 50, 100 - 20), kRed);
    // Clearing the field is what asks for a new cut. The draw needs a fresh command buffer because
    // a committed one cannot take more commands.
    drawer.cloneStampReferenceTextureForTypeTexture = nullptr;
    drawer.draw(model, run.source, run.target, RenderingResources::shared().commandQueue->makeCommandBuffer(), 50,
                150, 40, 1);
    EXPECT_NE(drawer.cloneStampReferenceTextureForTypeTexture, cut);
}

TEST(CloneStampDrawer, RectCoordinatesAreTheCornersInQuadOrder) {
    const auto v = CloneStampDrawer().rectTextureCoordinates(200, 100, CGRect(20, 10, 40, 20));
    // The corners run bottom left, bottom right, top left, top right. Left is 20 / 200 = 0.1,
    // right 60 / 200 = 0.3, top 10 / 100 = 0.1 and bottom 30 / 100 = 0.3.
    const std::vector<float> expected = {0.1f, 0.3f, 0.3f, 0.3f, 0.1f, 0.1f, 0.3f, 0.1f};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(v[i], expected[i], 1e-6);
}

// At opacity 0 the current blue stays, and at 1 the opened red replaces it in full. The point (10,
// 10) is 40 px from the centre on each axis, beyond the 30 px dab, so it keeps its blue either
// way.
TEST(RestoreDrawer, OpacityDecidesHowMuchOfTheOpenedPictureReturns) {
    auto opened = RenderingResources::makeTexture(solidImage(100, 100, kRed));
    struct Case { float opacity; RGBA centre; };
    for (const Case c : {Case{0, kBlue}, Case{1, kRed}}) {
        DabRun run(solidImage(100, 100, kBlue));
        RestoreDrawer().draw(opened, run.source, run.target, run.buffer, 50, 50, 30, c.opacity);
        run.commit();
        EXPECT_EQ(pixel(*run.target, 50, 50), c.centre) << c.opacity;
        EXPECT_EQ(pixel(*run.target, 10, 10), kBlue);
    }
}

TEST(RestoreDrawer, EdgeDabsAndUnchangedPictures) {
    auto picture = makeImage(64, 64, [](int x, int y) { return RGBA{uint8_t(x * 4), uint8_t(y * 4), 9, 255}; });
    auto opened = RenderingResources::makeTexture(picture);
    DabRun run(picture);
    RestoreDrawer drawer;
    // Centred on the corner, three quarters of this dab hang outside the picture.
    drawer.draw(opened, run.source, run.target, run.buffer, 0, 0, 40, 1);
    // Blending a value with itself gives that value at any opacity, so even 0.6 must return the
    // exact bytes, with no drift from rounding.
    drawer.draw(opened, run.source, run.target, run.buffer, 30, 30, 40, 0.6f);
    run.commit();
    for (int y : {0, 20, 30, 63})
        for (int x : {0, 20, 30, 63}) EXPECT_EQ(pixel(*run.target, x, y), pixel(*picture, x, y)) << x << "," << y;
}
