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
#include "Platform/MetalPerformanceShaders/MPSImageGaussianBlur.h"
#include "Src/BlurAndDoubleExposure/BackgroundBlur.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Src/BlurAndDoubleExposure/DoubleExpoFrameDrawer.h"
#include "Src/BlurAndDoubleExposure/DoubleExpoMetalCanvasView.h"
#include "Src/BlurAndDoubleExposure/DoubleExpoMetalDrawer.h"
#include "Src/Rendering/BasicDrawer.h"
#include "Src/Rendering/DrawerPipeline.h"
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

// The first byte where two byte runs differ, as a message; empty when they are the same.
std::string firstDifference(const std::vector<std::uint8_t>& general, const std::vector<std::uint8_t>& fast,
                            int width) {
    if (general.size() != fast.size()) return "sizes differ";
    for (std::size_t i = 0; i < general.size(); ++i)
        if (general[i] != fast[i])
            return "pixel " + std::to_string(i / 4 % width) + ", " + std::to_string(i / 4 / width) + " byte " +
                   std::to_string(i % 4) + " is " + std::to_string(fast[i]) + ", the general path gives " +
                   std::to_string(general[i]);
    return {};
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
    const std::string difference = firstDifference(general, fast, width);
    if (!difference.empty()) ADD_FAILURE() << name << ": " << difference;
}

struct Size {
    int width, height;
};

// A picture (r, g, b, a in memory) made by bytes(x, y, channel).
UIImageRef makePicture(const Size& size, const std::function<int(int, int, int)>& bytes) {
    std::vector<std::uint8_t> pixels(std::size_t(size.width) * size.height * 4);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            for (int c = 0; c < 4; ++c)
                pixels[(std::size_t(y) * size.width + x) * 4 + c] = std::uint8_t(bytes(x, y, c));
    return UIImage::create(CGImage::create(size.width, size.height, std::move(pixels)));
}

struct Placement {
    const char* name;
    double rotation, scale, x, y;
};

const Placement kPlacements[] = {{"identity", 0, 1, 0, 0},
                                 {"30 degrees at 0.7", M_PI / 6, 0.7, 0, 0},
                                 {"turned back and moved", -1.75, 1.3, 0.4, -0.2},
                                 {"half turn", M_PI, 1, 0, 0},
                                 {"enlarged 5 times", 0.1, 5, 0, 0},
                                 {"shrunk to a tenth", 0, 0.1, 0.3, 0.3},
                                 {"moved off the canvas", 0.3, 1, 3, 0}};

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
    // The overlay the canvas's size, another aspect, tiny and larger than the canvas.
    const Size overlays[] = {{64, 40}, {40, 90}, {7, 5}, {300, 200}};
    const Size canvases[] = {{64, 40}, {259, 33}};
    for (const Size& canvas : canvases)
        for (const Size& o : overlays)
            for (const Placement& p : kPlacements) {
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

// The frame drawn in one pass against the canvas's four passes on the general paths: the canvas and
// the screen, over canvas sizes (some of which the passes filter, so the frame falls back to them),
// overlays of the canvas's aspect and others, placements, opacities and a screen of another size,
// with the widest composite rows and without. Each case has a canvas of its own, since one that
// fell back keeps to the passes, and checks that its frame went the way its size sends it.
TEST(CompositeBytes, DoubleExposureFrameInOnePassGivesTheBytesOfTheFourPasses) {
    const struct {
        Size size;
        bool onePass;  // false where the passes filter some spans, and the frame falls back to them
    } canvases[] = {{{64, 40}, true}, {{259, 33}, false}, {{7, 5}, true}, {{300, 17}, false}};
    const float opacities[] = {1.0f, 0.5f, 0.13f};
    const auto compare = [&](bool wide) {
        for (const auto& canvasCase : canvases) {
            const Size& c = canvasCase.size;
            const auto photo = makePicture(c, [](int x, int y, int ch) { return ch == 3 ? 255 : noise(x, y, ch); });
            // Every mask level on some rows, on the others person and background in runs long enough
            // for whole vectors of each.
            const auto mask = makePicture(c, [](int x, int y, int ch) {
                return ch == 3 ? 255 : y % 3 == 0 ? level(x, y) : (x / 19 + y) % 2 ? 0 : 255;
            });
            const Size overlays[] = {c, {c.width * 2, c.height * 2}, {40, 90}, {300, 200}};
            for (const Size& o : overlays) {
                auto model = std::make_shared<DoubleExpoModel>(
                    photo, mask, makePicture(o, [](int x, int y, int ch) { return ch == 3 ? 255 : noise(y, x, ch); }));
                const Size screens[] = {c, {c.width + 3, c.height + 1}};
                for (const Placement& p : kPlacements)
                    for (float opacity : opacities)
                        for (const Size& s : screens) {
                            auto& placement = *model->overlayImageModel->transformation;
                            placement.rotation = p.rotation;
                            placement.scale = {p.scale, p.scale};
                            placement.translation = {p.x, p.y};
                            model->overlayImageModel->opacity = opacity;
                            DoubleExpoMetalCanvasView canvas(model);
                            const auto render = [&](bool general) {
                                auto screen = makeTexture(s.width, s.height, [](int, int, int) { return 77; });
                                MTLRasterizer::setGeneralPathsOnly(general);
                                canvas.composeFrame(screen);
                                RenderingResources::flush();
                                MTLRasterizer::setGeneralPathsOnly(false);
                                return std::make_pair(bytesOf(*canvas.canvasTexture), bytesOf(*screen));
                            };
                            const auto general = render(true);
                            const std::uint64_t drawnBefore = DoubleExpoFrameDrawer::framesDrawnInOnePass();
                            const auto fast = render(false);
                            const bool onePass = DoubleExpoFrameDrawer::framesDrawnInOnePass() == drawnBefore + 1;
                            const std::string name = std::string(p.name) + ", overlay " + sizeName(o) + " on " +
                                                     sizeName(c) + ", opacity " + std::to_string(opacity) +
                                                     ", screen " + sizeName(s) +
                                                     (wide ? ", widest rows" : ", narrow rows");
                            const std::string canvasDifference = firstDifference(general.first, fast.first, c.width);
                            const std::string screenDifference = firstDifference(general.second, fast.second, s.width);
                            if (!canvasDifference.empty() || !screenDifference.empty() ||
                                onePass != canvasCase.onePass) {
                                ADD_FAILURE()
                                    << name << ": canvas " << canvasDifference << "; screen " << screenDifference
                                    << "; drawn " << (onePass ? "in one pass" : "pass by pass");
                                return;
                            }
                        }
            }
        }
    };
    for (bool wide : {true, false}) {
        shader::allowWideCompositeRows(wide);
        compare(wide);
    }
    shader::allowWideCompositeRows(true);
}

// The one-pass frame does draw the usual canvases (the table above would pass by falling back).
TEST(CompositeBytes, AFrameOfACommonSizeIsDrawnInOnePass) {
    const Size c{64, 40};
    auto overlay = makeTexture(c.width, c.height, noise);
    auto cutout =
        makeTexture(c.width, c.height, [](int x, int y, int ch) { return premultiplied(x, y, ch, level(x, y)); });
    auto canvas = RenderingResources::makeEmptyTexture(c.width, c.height);
    TransformationModel placement;
    placement.rotation = 0.5;
    for (const GLKMatrix4& matrix : {GLKMatrix4Identity, placement.matrix(1.6f, 1.6f)}) {
        ASSERT_TRUE(DoubleExpoFrameDrawer::applies(*overlay, *cutout, *canvas, nullptr));
        EXPECT_TRUE(DoubleExpoFrameDrawer().draw(overlay, matrix, cutout, 0.5f, canvas, nullptr));
    }
}

// A turned overlay is read from a block copy kept between frames: a write into the overlay, by any
// path, shows in the next frame as a fresh drawer draws it.
TEST(CompositeBytes, ATurnedFrameShowsWhatWasLastWrittenIntoTheOverlay) {
    const Size c{64, 40};
    auto cutout =
        makeTexture(c.width, c.height, [](int x, int y, int ch) { return premultiplied(x, y, ch, level(x, y)); });
    auto other =
        makeTexture(c.width, c.height, [](int x, int y, int ch) { return ch == 3 ? 255 : noise(y, x, ch + 1); });
    TransformationModel placement;
    placement.rotation = 0.5;
    const GLKMatrix4 turned = placement.matrix(1.6f, 1.6f);
    const struct {
        const char* name;
        std::function<void(const Texture&)> write;
    } writes[] = {
        {"its rows",
         [&](const Texture& overlay) {
             for (int y = 0; y < c.height; ++y)
                 for (int x = 0; x < c.width; ++x) overlay->row(std::size_t(y))[x * 4 + 1] ^= 0x5A;
         }},
        {"a replaced region",
         [&](const Texture& overlay) {
             const auto bytes = bytesOf(*other);
             overlay->replace(MTLRegionMake2D(8, 4, 40, 30), 0, bytes.data(), std::size_t(c.width) * 4);
         }},
        {"a render pass",
         [&](const Texture& overlay) {
             BasicDrawer().draw(other, overlay, nullptr);
             RenderingResources::flush();
         }},
        {"a blit",
         [&](const Texture& overlay) {
             auto buffer = DrawerPipeline::newCommandBuffer();
             auto blit = buffer->makeBlitCommandEncoder();
             blit->copy(other, overlay);
             blit->endEncoding();
             buffer->commit();
             buffer->waitUntilCompleted();
         }},
        {"a blur",
         [&](const Texture& overlay) { MPSImageGaussianBlur::blur(*other, *overlay, 2, MPSImageEdgeMode::clamp); }},
        {"a blur with zero edges",
         [&](const Texture& overlay) { MPSImageGaussianBlur::blur(*other, *overlay, 2, MPSImageEdgeMode::zero); }},
        {"a blur in place",
         [&](const Texture& overlay) { MPSImageGaussianBlur::blur(*overlay, *overlay, 2, MPSImageEdgeMode::clamp); }},
        {"a blur of sigma 0",
         [&](const Texture& overlay) { MPSImageGaussianBlur::blur(*other, *overlay, 0, MPSImageEdgeMode::clamp); }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        auto overlay = makeTexture(c.width, c.height, noise);
        auto canvas = RenderingResources::makeEmptyTexture(c.width, c.height);
        DoubleExpoFrameDrawer drawer;
        const std::uint64_t version = overlay->contentVersion();
        ASSERT_TRUE(drawer.draw(overlay, turned, cutout, 0.5f, canvas, nullptr));
        EXPECT_EQ(overlay->contentVersion(), version) << "a frame only reads the overlay: its blocks are kept";
        const auto before = bytesOf(*canvas);
        w.write(overlay);
        ASSERT_TRUE(drawer.draw(overlay, turned, cutout, 0.5f, canvas, nullptr));
        auto fresh = RenderingResources::makeEmptyTexture(c.width, c.height);
        ASSERT_TRUE(DoubleExpoFrameDrawer().draw(overlay, turned, cutout, 0.5f, fresh, nullptr));
        EXPECT_NE(bytesOf(*fresh), before) << "the write changes the frame";
        EXPECT_EQ(firstDifference(bytesOf(*fresh), bytesOf(*canvas), c.width), "");
    }
}
