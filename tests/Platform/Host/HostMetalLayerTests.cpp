// A Metal view that presents a part of its drawable: the layer shows what presenting the whole
// texture would show, its drawables come holding the frame shown, its resampled level stays a
// fresh one's within one level, and the host redraws only where the part shows.
#include "HostTestScene.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Host/HostRenderer.h"
#include "Platform/MetalKit/MTKView.h"
#include "tests/Platform/CoreGraphics/LevelError.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

constexpr int kWidth = 400, kHeight = 300;

void fill(MTLTexture& texture, const CGRect& box, int seed) {
    for (int y = int(box.minY()); y < int(box.maxY()); ++y)
        for (int x = int(box.minX()); x < int(box.maxX()); ++x) {
            std::uint8_t* p = texture.row(std::size_t(y)) + std::size_t(x) * 4;
            const bool line = (x + seed) % 9 == 0 || y % 7 == 0;
            p[0] = line ? 10 : std::uint8_t(x + seed), p[1] = std::uint8_t(y * 3 + seed), p[2] = line ? 10 : 200;
            p[3] = 255;
        }
}

// The box's pixels at the given opacity, premultiplied.
void fade(MTLTexture& texture, const CGRect& box, std::uint8_t alpha) {
    for (int y = int(box.minY()); y < int(box.maxY()); ++y)
        for (int x = int(box.minX()); x < int(box.maxX()); ++x) {
            std::uint8_t* p = texture.row(std::size_t(y)) + std::size_t(x) * 4;
            for (int k = 0; k < 3; ++k) p[k] = std::uint8_t(p[k] * alpha / 255);
            p[3] = alpha;
        }
}

MTLRegion regionOf(const CGRect& r) {
    return MTLRegionMake2D(std::size_t(r.minX()), std::size_t(r.minY()), std::size_t(r.width()),
                           std::size_t(r.height()));
}

bool samePixels(const CGImage& a, const CGImage& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::memcmp(a.data(), b.data(), a.bytesPerRow() * std::size_t(a.height())) == 0;
}

class HostMetalLayer : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().useManualClock(true);
        UIScreen::main()->reset();
        scene = std::make_unique<HostTestScene>();
        // The drawable shown at a quarter of its size, as the editor shows a large picture.
        view = std::make_shared<MTKView>(CGRect{40, 100, kWidth / 4.0, kHeight / 4.0}, MTLCreateSystemDefaultDevice());
        view->isPaused = true;
        layer().setDrawableSize({double(kWidth), double(kHeight)});
        scene->root->view()->addSubview(view);
        auto first = layer().nextDrawable();
        fill(*first->texture(), CGRect(0, 0, kWidth, kHeight), 0);
        first->present();
        ASSERT_TRUE(renderer.render(scene->window));
    }
    void TearDown() override { RunLoop::main().runUntilIdle(); }

    CAMetalLayer& layer() { return view->metalLayer(); }
    void mark() { std::memset(renderer.pixels(), 1, renderer.bytesPerRow() * std::size_t(renderer.height())); }
    CGRect rewrittenBox() const {
        CGRect box = CGRect::null();
        for (int y = 0; y < renderer.height(); ++y)
            for (int x = 0; x < renderer.width(); ++x) {
                const std::uint8_t* p = renderer.pixels() + y * renderer.bytesPerRow() + x * 4;
                if (!(p[0] == 1 && p[1] == 1 && p[2] == 1 && p[3] == 1)) box = box.unionWith(CGRect(x, y, 1, 1));
            }
        return box;
    }

    std::unique_ptr<HostTestScene> scene;
    std::shared_ptr<MTKView> view;
    HostRenderer renderer{390, 844, 1.0};
};

TEST_F(HostMetalLayer, APresentedPartShowsWhatTheWholeTextureWouldAndRedrawsOnlyWhereItShows) {
    const CGRect parts[] = {CGRect(120, 80, 40, 24), CGRect(0, 0, 9, 300), CGRect(300, 250, 100, 50)};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const CGRect part = parts[round];
        auto drawable = layer().nextDrawable();
        ASSERT_TRUE(drawable);
        ASSERT_TRUE(samePixels(*CGImageFromMetalTexture(*drawable->texture()), *layer().contents()))
            << "a drawable comes holding the frame shown";
        fill(*drawable->texture(), part, round * 5 + 3);
        drawable->setChangedRegion(MTLRegionMake2D(std::size_t(part.minX()), std::size_t(part.minY()),
                                                   std::size_t(part.width()), std::size_t(part.height())));
        mark();
        drawable->present();
        EXPECT_TRUE(samePixels(*layer().contents(), *CGImageFromMetalTexture(*drawable->texture())));
        EXPECT_LE(levelError(*layer().contents(), *layer().contents()->resampled(kWidth / 4, kHeight / 4)), 1);

        ASSERT_TRUE(renderer.render(scene->window));
        const CGRect shown{40 + part.minX() / 4, 100 + part.minY() / 4, part.width() / 4, part.height() / 4};
        const CGRect box = rewrittenBox();
        EXPECT_TRUE(shown.insetBy(-5, -5).contains(box))
            << "rewrote " << box.minX() << "," << box.minY() << " " << box.width() << "x" << box.height();
        EXPECT_TRUE(box.contains(shown.insetBy(1, 1)));
        HostRenderer fresh(390, 844, 1.0);
        ASSERT_TRUE(fresh.render(scene->window));
        int differing = 0;
        for (int y = int(box.minY()); y < int(box.maxY()); ++y)
            differing += std::memcmp(renderer.pixels() + y * renderer.bytesPerRow() + int(box.minX()) * 4,
                                     fresh.pixels() + y * fresh.bytesPerRow() + int(box.minX()) * 4,
                                     std::size_t(box.width()) * 4) != 0;
        EXPECT_EQ(differing, 0) << "rows that differ from a full redraw";
    }
}

TEST_F(HostMetalLayer, AnUnchangedPartOrAnUnpresentedDrawableChangesNothingShown) {
    const CGImageRef shown = layer().contents();
    auto same = layer().nextDrawable();
    same->setChangedRegion(MTLRegionMake2D(10, 10, 50, 50));
    same->present();
    EXPECT_EQ(layer().contents(), shown);
    EXPECT_FALSE(renderer.render(scene->window));

    // Drawn into and dropped: the next drawable holds the frame shown again, not the drawing.
    {
        auto dropped = layer().nextDrawable();
        fill(*dropped->texture(), CGRect(0, 0, kWidth, kHeight), 77);
    }
    auto next = layer().nextDrawable();
    EXPECT_TRUE(samePixels(*CGImageFromMetalTexture(*next->texture()), *shown));
}

TEST_F(HostMetalLayer, PartsWithTransparentPixelsReuseTheSpareUnlessTheWholeTurnsOpaqueOrNot) {
    const CGRect part(120, 80, 40, 24), hole(300, 200, 30, 30);
    const struct {
        const char* name;
        bool holeElsewhere;          // a transparent patch outside the part all along
        std::uint8_t before, after;  // the part's opacity in the two presents before, and now
        bool reused;
    } cases[] = {
        {"opaque stays opaque", false, 255, 255, true},
        {"cut-out stays a cut-out", true, 255, 0, true},
        {"translucent part changes", true, 90, 140, true},
        {"only translucent part made opaque", false, 60, 255, false},
        {"opaque picture gets a hole", false, 255, 0, false},
        {"hole elsewhere, part made opaque", true, 30, 255, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto start = layer().nextDrawable();
        fill(*start->texture(), CGRect(0, 0, kWidth, kHeight), 1);
        if (c.holeElsewhere) fade(*start->texture(), hole, 0);
        fade(*start->texture(), part, c.before);
        start->present();  // a whole frame: what the layer knew of its pictures starts again
        const CGImage* shown[4] = {layer().contents().get()};
        for (int round = 1; round < 4; ++round) {
            auto drawable = layer().nextDrawable();
            ASSERT_TRUE(drawable);
            fill(*drawable->texture(), part, round * 7);
            fade(*drawable->texture(), part, round == 3 ? c.after : c.before);
            drawable->setChangedRegion(regionOf(part));
            drawable->present();
            ASSERT_TRUE(samePixels(*layer().contents(), *CGImageFromMetalTexture(*drawable->texture())));
            shown[round] = layer().contents().get();
        }
        EXPECT_EQ(shown[3] == shown[1], c.reused);

        // What the window shows is what a full redraw of it shows.
        mark();
        renderer.render(scene->window);
        HostRenderer fresh(390, 844, 1.0);
        ASSERT_TRUE(fresh.render(scene->window));
        const CGRect box = rewrittenBox();
        for (int y = int(box.minY()); y < int(box.maxY()); ++y)
            ASSERT_EQ(std::memcmp(renderer.pixels() + y * renderer.bytesPerRow() + int(box.minX()) * 4,
                                  fresh.pixels() + y * fresh.bytesPerRow() + int(box.minX()) * 4,
                                  std::size_t(box.width()) * 4),
                      0)
                << "row " << y;
    }
}

TEST_F(HostMetalLayer, DrawablesPresentedInAnyOrderLeaveTheWindowAsAFullRedraw) {
    // Each drawable redraws a part of its own (some overlap); the layer then shows the texture
    // presented last, and the window must follow it where a present since the drawable was taken
    // changed what that texture still holds as it was. The box around the first and third parts
    // leaves much of the second out, so a redraw of that box alone does not hide a second part left
    // out of what changed.
    const CGRect parts[] = {CGRect(40, 30, 120, 60), CGRect(100, 60, 150, 90), CGRect(10, 220, 60, 50),
                            CGRect(250, 200, 100, 60), CGRect(140, 20, 90, 150)};
    // Steps: 'n' takes the next drawable and redraws its part, a digit presents the drawable taken
    // that many takes in. Four held at once is one more than the pool keeps; a drawable taken
    // between presents comes holding a frame that some drawables taken before it have yet to change.
    const char* cases[] = {"nn10",   "nn01",     "nnn210",   "nnn021",   "nnn120",   "nnnn3210", "nnnn0123",
                           "nn1n02", "nn1n20",   "nn0n21",   "n0nn21",   "nnn2n310", "nn1nn032", "nnn0n1n243"};
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        const char* steps = cases[c];
        SCOPED_TRACE(steps);
        std::vector<std::shared_ptr<CAMetalDrawable>> drawables;
        for (int k = 0; steps[k]; ++k) {
            SCOPED_TRACE(k);
            if (steps[k] == 'n') {
                const std::size_t i = drawables.size();
                drawables.push_back(layer().nextDrawable());
                ASSERT_TRUE(drawables.back());
                fill(*drawables.back()->texture(), parts[i], int(i * 13 + c * 5 + 1));
                drawables.back()->setChangedRegion(regionOf(parts[i]));
                continue;
            }
            const auto& drawable = drawables[std::size_t(steps[k] - '0')];
            drawable->present();
            ASSERT_TRUE(samePixels(*layer().contents(), *CGImageFromMetalTexture(*drawable->texture())));
            renderer.render(scene->window);
            HostRenderer full(390, 844, 1.0);
            ASSERT_TRUE(full.render(scene->window));
            int differing = 0;
            for (int y = 0; y < renderer.height(); ++y)
                differing += std::memcmp(renderer.pixels() + y * renderer.bytesPerRow(),
                                         full.pixels() + y * full.bytesPerRow(), renderer.bytesPerRow()) != 0;
            EXPECT_EQ(differing, 0) << "rows that differ from a full redraw";
        }
    }
}

TEST_F(HostMetalLayer, ASpareMadeAheadOrLateLeavesTheFramesAsTheTexturesHoldThem) {
    // Steps: 'w' presents a whole new frame, 'p' a part of one, 'i' lets the spare's copy arrive.
    const char* cases[] = {"wipp", "wpip", "wwip", "wpwipp"};
    for (const char* steps : cases) {
        SCOPED_TRACE(steps);
        auto fresh =
            std::make_shared<MTKView>(CGRect{40, 100, kWidth / 4.0, kHeight / 4.0}, MTLCreateSystemDefaultDevice());
        fresh->isPaused = true;
        fresh->metalLayer().setDrawableSize({double(kWidth), double(kHeight)});
        view->removeFromSuperview();
        view = fresh;
        scene->root->view()->addSubview(view);
        for (int step = 0; steps[step]; ++step) {
            if (steps[step] == 'i') {
                RunLoop::main().runUntilIdle();
                continue;
            }
            auto drawable = layer().nextDrawable();
            ASSERT_TRUE(drawable);
            const bool whole = steps[step] == 'w';
            const CGRect part = whole ? CGRect(0, 0, kWidth, kHeight) : CGRect(30 + step * 40, 60, 50, 40);
            fill(*drawable->texture(), part, step * 11);
            if (!whole) drawable->setChangedRegion(regionOf(part));
            drawable->present();
            ASSERT_TRUE(samePixels(*layer().contents(), *CGImageFromMetalTexture(*drawable->texture())))
                << "step " << step;
        }
        ASSERT_TRUE(renderer.render(scene->window));
        HostRenderer full(390, 844, 1.0);
        ASSERT_TRUE(full.render(scene->window));
        EXPECT_EQ(
            std::memcmp(renderer.pixels(), full.pixels(), renderer.bytesPerRow() * std::size_t(renderer.height())), 0);
    }
}

}  // namespace
