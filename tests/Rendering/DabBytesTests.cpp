// Clone and restore dabs blended by their shaders straight onto the target give the bytes of the
// rasterizer's general blend: fractional, centred and mirrored sources, sources and dabs partly
// outside the picture, opacities, and dabs wider than a shading chunk, over varied bytes.

#include <gtest/gtest.h>

#include <vector>

#include "Platform/Metal/MTLRasterizer.h"
#include "RenderingTestSupport.h"
#include "Src/ObjectRemoval/CloneStampModel.h"
#include "Src/Rendering/CloneStampDrawer.h"
#include "Src/Rendering/MTLTextureExtensions.h"
#include "Src/Rendering/RestoreDrawer.h"

using namespace rendertest;

namespace {

// Renders each stroke of dabs twice from identical starting textures, once with the rasterizer
// held to its general paths and once without, and demands equal bytes. A third render without dabs
// guards against two strokes that agree only because neither painted. The path choice is a global
// switch, so render sets it before drawing and puts it back once the work has been flushed.
constexpr int kW = 160, kH = 120;

struct Dab {
    double x, y;
    float size;
};

struct DabCase {
    const char* name;
    bool clone;  // else restore
    float opacity;
    CGPoint anchor;  // the clone source for the first dab
    bool flipX, flipY;
    std::vector<Dab> dabs;
};

// Builds count dabs of one size, the first at (x, y) itself. From -5.5 in steps of 1.1, nine dabs
// end at x = 3.3, so that stroke crosses the left edge.
std::vector<Dab> move(double x, double y, double dx, double dy, int count, float size) {
    std::vector<Dab> dabs;
    for (int i = 0; i < count; ++i) dabs.push_back({x + i * dx, y + i * dy, size});
    return dabs;
}

const DabCase kCases[] = {
    {"clone between texels", true, 1, {40.3, 30.6}, false, false, move(100.2, 80.7, 1.3, -0.4, 12, 41.3f)},
    {"clone on texel centres", true, 0.35f, {30, 90}, false, false, move(110, 40, 2, 1, 8, 37)},
    {"clone mirrored both ways", true, 0.6f, {50.5, 40.25}, true, true, move(90.1, 70.9, -1.7, 0.8, 10, 33.3f)},
    {"clone from beyond the picture's edges", true, 1, {3.7, 114.2}, false, true, move(80, 60, 0.9, 0.9, 6, 45)},
    {"clone dabs off the target's corners",
     true,
     0.8f,
     {80, 60},
     true,
     false,
     {{0.4, 0.6, 50}, {159.5, 2, 40}, {2, 119, 45}, {158.2, 118.9, 61.7f}}},
    {"restore along a move", false, 1, {}, false, false, move(20.3, 30.7, 3.1, 2.2, 15, 35.5f)},
    {"restore at half opacity off the left edge", false, 0.5f, {}, false, false, move(-5.5, 60.25, 1.1, -0.7, 9, 50)},
    {"restore wider than a shading chunk", false, 0.9f, {}, false, false, move(70, 50, 2, 2, 3, 300)},
};

// The products wrap at 256, which spreads many byte values over all four channels, alpha included.
// Colours are not kept below alpha, so the blends also meet bytes that no premultiplied picture
// would hold.
UIImageRef variedBytes(int salt) {
    return makeImage(kW, kH, [salt](int x, int y) {
        return RGBA{std::uint8_t(x * 7 + y + salt), std::uint8_t(x + y * 3), std::uint8_t(x * y + salt * 5),
                    std::uint8_t(x * 5 + y * 11 + salt)};
    });
}

std::vector<std::uint8_t> render(const DabCase& c, bool general, bool paint = true) {
    MTLRasterizer::setGeneralPathsOnly(general);
    auto target = RenderingResources::makeTexture(variedBytes(0));
    // Holds the same bytes as the target but in its own texture, as the drawers take the two
    // separately.
    auto temporary = RenderingResources::makeTexture(variedBytes(0));
    // Another salt makes this picture differ from the target; restoring from equal bytes would
    // leave nothing to compare.
    auto opened = RenderingResources::makeTexture(variedBytes(91));
    CloneStampModel model;
    model.referencePointInitialLocation = c.anchor;
    model.touchPointInitialLocation.reset();
    model.isHorizontallyFlip = c.flipX;
    model.isVerticallyFlip = c.flipY;
    CloneStampDrawer clone;
    RestoreDrawer restore;
    auto buffer = RenderingResources::shared().commandQueue->makeCommandBuffer();
    // Without paint the loop runs over an empty list. The conditional yields a temporary copy of
    // the dabs, which the range-for keeps alive until the loop ends.
    for (const Dab& d : paint ? c.dabs : std::vector<Dab>{}) {
        if (c.clone)
            clone.draw(model, temporary, target, buffer, d.x, d.y, d.size, c.opacity);
        else
            restore.draw(opened, temporary, target, buffer, d.x, d.y, d.size, c.opacity);
    }
    buffer->commit();
    // Must come before the switch is put back, so that no pending dab is drawn under the other
    // setting.
    RenderingResources::flush();
    MTLRasterizer::setGeneralPathsOnly(false);
    return textureBytes(*target);
}

}  // namespace

TEST(DabBytes, DabsBlendedByTheirShadersGiveTheGeneralBlendsBytes) {
    for (const DabCase& c : kCases) {
        const auto general = render(c, true);
        const auto fast = render(c, false);
        const long at = firstDifference(general, fast);
        // The index counts bytes, four to a pixel and 640 to a row: 1290 is pixel 322, so column
        // 2, row 2, byte 2. The streamed text is evaluated only on failure, so the vectors are
        // never indexed with -1.
        EXPECT_EQ(at, -1) << c.name << ": pixel " << at / 4 % kW << ", " << at / 4 / kW << " byte " << at % 4 << " is "
                          << int(fast[std::size_t(at)]) << ", the general blend gives "
                          << int(general[std::size_t(at)]);
        // The dabs did paint, so the comparison means something.
        EXPECT_NE(firstDifference(render(c, false, false), fast), -1) << c.name;
    }
}
