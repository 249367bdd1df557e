// Mask stamps through the rasterizer's fast paths give the bytes of its general paths: marking
// and keeping, hard and smooth brushes, sizes from one pixel to beyond the brush picture and wider
// than a shading chunk, stamps partly outside the mask, over a mask holding every byte value.

#include <gtest/gtest.h>

#include <vector>

#include "Platform/Metal/MTLBlendWide.h"
#include "Platform/Metal/MTLRasterizer.h"
#include "RenderingTestSupport.h"
#include "Src/Rendering/MaskDrawer.h"

using namespace rendertest;

namespace {

struct Stamp {
    OperationType mode;
    double x, y;
    float size;
};

struct StampCase {
    const char* name;
    bool smooth;
    int width, height;
    bool patterned;  // starts from a picture of varied bytes instead of black
    std::vector<Stamp> stamps;
};

// A stroke of count stamps from (x, y), step apart along (dx, dy), as a finger move paints.
std::vector<Stamp> stroke(OperationType mode, double x, double y, double dx, double dy, int count, float size) {
    std::vector<Stamp> stamps;
    for (int i = 0; i < count; ++i) stamps.push_back({mode, x + i * dx, y + i * dy, size});
    return stamps;
}

std::vector<Stamp> joined(std::vector<std::vector<Stamp>> parts) {
    std::vector<Stamp> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const OperationType kMark = OperationType::draw, kKeep = OperationType::remove;

std::vector<StampCase> cases() {
    // Stamps across every edge and on every corner.
    const std::vector<Stamp> edges = {{kMark, -20, 70, 90},  {kMark, 215, 80, 90},     {kKeep, 100, -30, 80},
                                      {kMark, 110, 170, 80}, {kMark, 0, 0, 60},        {kKeep, 200, 0, 60},
                                      {kMark, 0, 150, 61},   {kMark, 200.5, 150.5, 59}};
    std::vector<StampCase> table = {
        {"hard marks along a move", false, 400, 300, false, stroke(kMark, 120.3, 140.7, 1.1, 0.4, 25, 150)},
        {"smooth marks along a move", true, 400, 300, false, stroke(kMark, 120.3, 140.7, 1.1, -0.6, 25, 150)},
        {"hard marks then keeps over varied bytes", false, 300, 200, true,
         joined({stroke(kMark, 90, 100, 2.5, 0.5, 10, 97.3f), stroke(kKeep, 140, 90, -1.5, 1.5, 10, 61.7f)})},
        {"smooth keeps then marks over varied bytes", true, 300, 200, true,
         joined({stroke(kKeep, 150, 100, 0.7, 0.3, 12, 120), stroke(kMark, 100, 120, 3.1, -0.9, 12, 45.5f)})},
        {"sizes from one pixel up", true, 120, 90, true,
         joined({stroke(kMark, 10.5, 10.5, 0.37, 0.21, 6, 1), stroke(kMark, 30.25, 20.75, 0.5, 0.5, 6, 1.5f),
                 stroke(kKeep, 50.1, 40.9, 0.3, 0.2, 6, 2), stroke(kMark, 70, 60, 0.61, 0.13, 6, 3.3f),
                 stroke(kMark, 90.7, 70.2, 0.5, 0, 6, 7)})},
        {"larger than the brush picture and a shading chunk", false, 640, 480, true,
         joined({stroke(kMark, 300.4, 240.6, 3, 1, 4, 300), stroke(kKeep, 330, 250, -2, 2, 3, 700)})},
        {"smooth beyond the brush picture", true, 640, 480, true, stroke(kMark, 320, 240, 1.7, -2.3, 4, 513.5f)},
        {"partly outside every edge and corner", false, 200, 150, true, edges},
        {"smooth partly outside every edge and corner", true, 200, 150, true, edges},
    };
    return table;
}

// Every byte value in every channel, alpha included, so blends meet each destination.
UIImageRef variedBytes(int width, int height) {
    return makeImage(width, height, [](int x, int y) {
        return RGBA{std::uint8_t(x * 7 + y), std::uint8_t(x + y * 3), std::uint8_t(x * y),
                    std::uint8_t(x * 5 + y * 11)};
    });
}

std::vector<std::uint8_t> render(const StampCase& c) {
    MaskDrawer drawer(c.smooth, c.width, c.height);
    if (c.patterned) drawer.loadMask(variedBytes(c.width, c.height));
    drawer.beginStroke();
    for (const Stamp& s : c.stamps) drawer.drawBrushStamp(s.mode, s.x, s.y, s.size);
    drawer.endStroke();
    RenderingResources::flush();
    return textureBytes(*drawer.getMaskTexture());
}

std::vector<std::uint8_t> renderGeneral(const StampCase& c) {
    MTLRasterizer::setGeneralPathsOnly(true);
    auto bytes = render(c);
    MTLRasterizer::setGeneralPathsOnly(false);
    return bytes;
}

}  // namespace

TEST(MaskStampBytes, FastPathsGiveTheGeneralPathsBytes) {
    // Eight pixels at a time where the processor can, and four at a time.
    for (bool wide : {true, false}) {
        MTLBlendWide::setEnabled(wide);
        for (const StampCase& c : cases()) {
            const auto general = renderGeneral(c);
            const auto fast = render(c);
            const long at = firstDifference(general, fast);
            EXPECT_EQ(at, -1) << c.name << (wide ? ", wide" : ", four") << ": pixel " << at / 4 % c.width << ", "
                              << at / 4 / c.width << " byte " << at % 4 << " is " << int(fast[at])
                              << ", the general path gives " << int(general[at]);
            // The stamps did change the mask, so the comparison means something.
            StampCase untouched = c;
            untouched.stamps.clear();
            EXPECT_NE(firstDifference(render(untouched), fast), -1) << c.name;
        }
    }
    MTLBlendWide::setEnabled(true);
}

// A lasso merge written straight into the mask gives the bytes of the merge through colours: over
// varied bytes, with coverage nil, full and in between, for a piece partly outside the mask and for
// a whole lasso texture.
TEST(MaskStampBytes, LassoMergesInPlaceGiveTheGeneralPathsBytes) {
    constexpr int kW = 90, kH = 70;
    // Every coverage level along the rows, nothing in the first columns, full in the last ones.
    const auto lasso = [](int width, int height) {
        return makeImage(width, height, [](int x, int y) {
            const std::uint8_t a = x < 7 ? 0 : (x > 60 ? 255 : std::uint8_t(x * 37 + y * 5));
            return RGBA{0, 0, 0, a};
        });
    };
    struct Merge {
        const char* name;
        bool whole;
        CGPoint origin;
    };
    const Merge merges[] = {{"a piece inside", false, {10, 8}},
                            {"a piece past the top left", false, {-20, -15}},
                            {"a piece past the bottom right", false, {50, 40}},
                            {"a whole lasso texture", true, {}}};
    for (const Merge& m : merges) {
        const auto run = [&](bool general, bool merge = true) {
            MTLRasterizer::setGeneralPathsOnly(general);
            MaskDrawer drawer(false, kW, kH);
            drawer.loadMask(variedBytes(kW, kH));
            if (!merge) {
            } else if (m.whole) {
                drawer.mergeMask(RenderingResources::makeTexture(lasso(kW, kH)));
            } else {
                auto staging = RenderingResources::makeEmptyTexture(kW, kH);
                drawer.mergeMask(*lasso(64, 48)->cgImage(), m.origin, staging);
            }
            RenderingResources::flush();
            MTLRasterizer::setGeneralPathsOnly(false);
            return textureBytes(*drawer.getMaskTexture());
        };
        const auto general = run(true), fast = run(false);
        const long at = firstDifference(general, fast);
        EXPECT_EQ(at, -1) << m.name << ": pixel " << at / 4 % kW << ", " << at / 4 / kW << " byte " << at % 4;
        // The merge did mark pixels, so the comparison means something.
        EXPECT_NE(firstDifference(run(false, false), fast), -1) << m.name;
    }
}
