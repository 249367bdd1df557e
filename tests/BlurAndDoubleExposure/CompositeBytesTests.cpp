// The editors' per-frame passes write bytes straight where their textures line up with the target,
// and sample four pixels per vector where the overlay is placed freely: each gives the bytes of the
// general per-pixel paths, over sizes across the span length, mask and person edges, opacities
// and placements.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Metal/MTLRasterizer.h"
#include "Src/BlurAndDoubleExposure/BackgroundBlur.h"
#include "Src/BlurAndDoubleExposure/DoubleExpoMetalDrawer.h"
#include "Src/Rendering/RenderingResources.h"
#include "Src/Rendering/Shaders/CompositeRows.h"
#include "Src/Rendering/TransformDrawer.h"
#include "Src/Rendering/TransformationModel.h"

namespace {

using Texture = std::shared_ptr<MTLTexture>;

// A texture whose bytes (b, g, r, a in memory) are made by bytes(x, y, channel).
Texture makeTexture(int width, int height, const std::function<int(int, int, int)>& bytes) {
    auto texture = RenderingResources::makeEmptyTexture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) texture->row(y)[x * 4 + c] = std::uint8_t(bytes(x, y, c));
    return texture;
}

// Scrambled but repeatable bytes.
int noise(int x, int y, int c) { return (x * 97 + y * 57 + c * 31 + (x * y) % 13 * 19) % 256; }

// Premultiplied: no colour above its alpha.
int premultiplied(int x, int y, int c, int alpha) { return c == 3 ? alpha : noise(x, y, c) * alpha / 255; }

// Alphas or mask levels: runs of 0 and 255 four pixels and longer, and every level in between.
int level(int x, int y) {
    if (y % 3 == 0) return (x * 7 + y) % 256;
    return (x / 6 + y) % 2 ? 0 : 255;
}

std::vector<std::uint8_t> bytesOf(const MTLTexture& texture) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t y = 0; y < texture.height(); ++y)
        bytes.insert(bytes.end(), texture.row(y), texture.row(y) + texture.width() * 4);
    return bytes;
}

// Runs draw into a fresh target on the general paths, then on the fast ones, and compares.
void expectSameBytes(int width, int height, const std::function<void(const Texture&)>& draw, const std::string& name) {
    const auto render = [&](bool general) {
        auto target = makeTexture(width, height, [](int, int, int) { return 77; });
        MTLRasterizer::setGeneralPathsOnly(general);
        draw(target);
        RenderingResources::flush();
        MTLRasterizer::setGeneralPathsOnly(false);
        return bytesOf(*target);
    };
    const auto general = render(true), fast = render(false);
    ASSERT_EQ(general.size(), fast.size());
    for (std::size_t i = 0; i < general.size(); ++i)
        if (general[i] != fast[i]) {
            ADD_FAILURE() << name << ": pixel " << i / 4 % width << ", " << i / 4 / width << " byte " << i % 4 << " is "
                          << int(fast[i]) << ", the general path gives " << int(general[i]);
            return;
        }
}

struct Size {
    int width, height;
};

// One pixel, fewer than four, a span just under, at and over the rasteriser's 256, and a block.
const Size kSizes[] = {{1, 1}, {3, 2}, {7, 5}, {255, 2}, {256, 3}, {259, 3}, {64, 40}};

std::string sizeName(const Size& size) { return std::to_string(size.width) + " x " + std::to_string(size.height); }

}  // namespace

TEST(CompositeBytes, BlurCompositeMixesLikeTheGeneralPath) {
    const auto mix = [](const Size& s, const std::function<int(int, int)>& maskLevel, const std::string& name) {
        auto photo = makeTexture(s.width, s.height, noise);
        auto blurred = makeTexture(s.width, s.height, [](int x, int y, int c) { return noise(y, x, c + 1); });
        auto mask = makeTexture(s.width, s.height, [&](int x, int y, int c) { return c == 3 ? 255 : maskLevel(x, y); });
        expectSameBytes(
            s.width, s.height, [&](const Texture& target) { BackgroundBlur().draw(photo, blurred, mask, target); },
            name);
    };
    // The widest rows where the processor has them, then the narrower ones alone.
    for (bool wide : {true, false}) {
        shader::allowWideCompositeRows(wide);
        const std::string rows = wide ? ", widest rows" : ", narrow rows";
        for (const Size& s : kSizes) mix(s, level, "blur composite " + sizeName(s) + rows);
        // Every mask level in every row, against pictures scrambled differently: mixes that land
        // close to halfway between two levels are among them.
        mix(
            {256, 96}, [](int x, int) { return x; }, "blur composite, every mask level" + rows);
        // Person and background in runs longer than eight pixels, soft edges between them.
        mix(
            {259, 9},
            [](int x, int y) {
                const int at = (x + 5 * y) % 40;
                return at < 17 ? 0 : at < 20 ? at * 12 : at < 37 ? 255 : 128;
            },
            "blur composite, long runs" + rows);
    }
    shader::allowWideCompositeRows(true);
}

TEST(CompositeBytes, DoubleExposureBlendScreensLikeTheGeneralPath) {
    // The overlay as the opacity pass leaves it: opaque, half faded, and transparent around.
    const int opacities[] = {255, 128, 0};
    for (const Size& s : kSizes)
        for (int opacity : opacities) {
            auto person =
                makeTexture(s.width, s.height, [](int x, int y, int c) { return premultiplied(x, y, c, level(x, y)); });
            auto overlay = makeTexture(s.width, s.height,
                                       [opacity](int x, int y, int c) { return premultiplied(y, x, c, opacity); });
            expectSameBytes(
                s.width, s.height,
                [&](const Texture& target) { DoubleExpoMetalDrawer().draw(person, overlay, target); },
                "double-exposure blend " + sizeName(s) + ", overlay alpha " + std::to_string(opacity));
        }
}

TEST(CompositeBytes, PlacedOverlayIsSampledLikeTheGeneralPath) {
    struct Placement {
        const char* name;
        double rotation, scale, x, y;
    };
    const Placement placements[] = {{"identity", 0, 1, 0, 0},
                                    {"30 degrees at 0.7", M_PI / 6, 0.7, 0, 0},
                                    {"turned back and moved", -1.75, 1.3, 0.4, -0.2},
                                    {"half turn", M_PI, 1, 0, 0},
                                    {"enlarged 5 times", 0.1, 5, 0, 0},
                                    {"shrunk to a tenth", 0, 0.1, 0.3, 0.3},
                                    {"moved off the canvas", 0.3, 1, 3, 0}};
    // The overlay the canvas's size, another aspect, tiny and larger than the canvas.
    const Size overlays[] = {{64, 40}, {40, 90}, {7, 5}, {300, 200}};
    const Size canvases[] = {{64, 40}, {259, 33}};
    for (const Size& canvas : canvases)
        for (const Size& o : overlays)
            for (const Placement& p : placements) {
                auto overlay = makeTexture(o.width, o.height, noise);
                TransformationModel placement;
                placement.rotation = p.rotation;
                placement.scale = {p.scale, p.scale};
                placement.translation = {p.x, p.y};
                const GLKMatrix4 matrix =
                    placement.matrix(float(canvas.width) / float(canvas.height), float(o.width) / float(o.height));
                expectSameBytes(
                    canvas.width, canvas.height,
                    [&](const Texture& target) { TransformDrawer().draw(overlay, matrix, target); },
                    std::string("placement ") + p.name + ", overlay " + sizeName(o) + " on " + sizeName(canvas));
            }
}
