// Where one opaque layer paints over a damaged area entirely, what lies under it there is not
// drawn, and the pixels are those of a full redraw. A playing video inside a rounded, clipping
// tile redraws only the video's rectangle.
#include "../AVFoundation/ClipFixture.h"
#include "HostFrameTest.h"

#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/AVPlayerLayer.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Host/HostRenderer.h"
#include "Platform/QuartzCore/CAPixelRegion.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Counts how often the compositor asks it to draw.
class CountingLayer : public CALayer {
public:
    void draw(const std::shared_ptr<CGContext>& context) override {
        ++draws;
        CALayer::draw(context);
    }
    int draws = 0;
};

// Green and blue are fixed at 90 and 40. Colours are stored already multiplied by alpha: red 200
// at alpha 254 becomes 200 * 254 / 255 = 199.
CGImageRef solidPicture(int w, int h, std::uint8_t red, std::uint8_t alpha = 255) {
    std::vector<std::uint8_t> pixels(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = std::uint8_t(red * alpha / 255), pixels[i + 1] = std::uint8_t(90 * alpha / 255);
        pixels[i + 2] = std::uint8_t(40 * alpha / 255), pixels[i + 3] = alpha;
    }
    return CGImage::create(w, h, std::move(pixels));
}

class VideoView : public UIView {
public:
    // The player layer is the view's own layer, which is what makes the cast to AVPlayerLayer in
    // the video test valid.
    explicit VideoView(const CGRect& frame) : UIView(frame, std::make_shared<AVPlayerLayer>()) {}
};

// A tile like the landing screen's hero: rounded and clipping, a picture under a video whose
// player shows in the view's own layer and, aspect-filled, in a sublayer over it, and a title.
struct TileScene {
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(UIScreen::main()->bounds());
    std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
    // The bottom edge falls at 96 + 120.994 = 216.994, so the last pixel row is only partly
    // covered; tileBox() rounds it out to 121 rows.
    std::shared_ptr<UIView> tile = std::make_shared<UIView>(CGRect{16, 96, 358, 120.994});
    std::shared_ptr<CountingLayer> under = std::make_shared<CountingLayer>();
    std::shared_ptr<UIView> video;
    std::shared_ptr<CALayer> top;
    std::shared_ptr<UILabel> title = std::make_shared<UILabel>(CGRect{20, 24, 200, 30});

    TileScene() {
        window->setRootViewController(root);
        root->view()->setBackgroundColor(UIColor::white());
        tile->setBackgroundColor(UIColor::black());
        tile->layer()->setCornerRadius(14);
        tile->setClipsToBounds(true);
        root->view()->addSubview(tile);
        // Clear of the rounded corners, and added before the video so that it lies beneath it.
        under->setFrame({100, 30, 60, 40});
        under->setBackgroundColor(CGColor{0, 1, 0, 1});
        tile->layer()->addSublayer(under);
        video = std::make_shared<VideoView>(tile->bounds());
        tile->addSubview(video);
        title->setText("Try now");
        title->setTextColor(UIColor::white());
        tile->addSubview(title);
        window->makeKeyAndVisible();
    }
    CGRect tileBox() const { return {16, 96, 358, 121}; }
};

class HostCover : public HostFrameTest {
protected:
    // Starts from the null rectangle, which adds nothing to a union.
    CGRect damageBox() const {
        CGRect box = CGRect::null();
        for (const CGRect& area : renderer.lastDamage()) box = box.unionWith(area);
        return box;
    }
};

TEST_F(HostCover, AVideoFrameRedrawsOnlyTheVideoAndNotWhatItHides) {
    TileScene scene;
    auto player = AVPlayer::playerWithURL(ClipFixture::make("cover", 40));
    auto& backing = static_cast<AVPlayerLayer&>(*scene.video->layer());
    backing.setPlayer(player);
    auto top = AVPlayerLayer::playerLayerWithPlayer(player);
    top->setVideoGravity(AVLayerVideoGravityResizeAspectFill);
    top->setFrame(scene.video->bounds());
    backing.addSublayer(top);
    RunLoop::main().runUntilIdle();
    player->play();
    // Draws the whole scene once, so that the damage in the loop comes from the video alone.
    ASSERT_TRUE(renderer.render(scene.window));

    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        const CGImageRef shown = top->contents();
        // Moves the clock by one clip frame, so that each pass has a new picture to draw.
        RunLoop::main().advance(1.0 / ClipFixture::kFrameRate);
        ASSERT_NE(top->contents(), shown) << "the video moved on";
        // Cleared right before rendering, so that the count belongs to this one render.
        scene.under->draws = 0;
        ASSERT_TRUE(renderer.render(scene.window));
        EXPECT_EQ(damageBox(), scene.tileBox()) << "only the video's rectangle, clipped by its tile";
        EXPECT_EQ(scene.under->draws, 0) << "hidden under the video";
        EXPECT_EQ(differingFromFullRedraw(scene.window, renderer.lastDamage()), 0);
    }
    player->pause();
    scene.window->setHidden(true);
}

// Only what is surely opaque and drawn straight onto the screen hides what lies under it.
TEST_F(HostCover, WhatIsNotOpaqueOrNotStraightHidesNothing) {
    struct Case {
        std::string name;
        std::function<void(CALayer& cover, UIView& tile)> make;
        bool hides;
    };
    // The rows alter the opaque, filling cover made below, or its tile. Alpha 254 is one step
    // short of opaque and already disqualifies the picture. Fitted, the 40x30 picture grows by
    // about 4.03 to some 161 of the tile's 358 points, leaving clear strips at both sides.
    const std::vector<Case> cases = {
        {"opaque picture", [](CALayer&, UIView&) {}, true},
        {"opaque background",
         [](CALayer& c, UIView&) {
             c.setContents(nullptr), c.setBackgroundColor(CGColor{0, 0, 1, 1});
         },
         true},
        {"picture with a clear pixel", [](CALayer& c, UIView&) { c.setContents(solidPicture(40, 30, 200, 254)); },
         false},
        {"see-through background",
         [](CALayer& c, UIView&) {
             c.setContents(nullptr), c.setBackgroundColor(CGColor{0, 0, 1, 0.5});
         },
         false},
        {"faded", [](CALayer& c, UIView&) { c.setOpacity(0.5); }, false},
        {"faded tile", [](CALayer&, UIView& t) { t.setAlpha(0.5); }, false},
        {"turned", [](CALayer& c, UIView&) { c.setAffineTransform(CGAffineTransform::rotation(0.2)); }, false},
        {"picture fitted, not filled",
         [](CALayer& c, UIView&) { c.setContentsGravity(CALayerContentsGravity::resizeAspect); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TileScene scene;
        auto cover = CALayer::layer();
        cover->setFrame(scene.video->bounds());
        // Filling scales 40x30 by 358 / 40 = 8.95 to 358 by 268.5, more than the tile's height, so
        // no part is left bare.
        cover->setContentsGravity(CALayerContentsGravity::resizeAspectFill);
        cover->setContents(solidPicture(40, 30, 200));
        scene.video->layer()->addSublayer(cover);
        // Applied before the first render, so that the later damage comes from the layer beneath
        // and not from this change.
        c.make(*cover, *scene.tile);
        ASSERT_TRUE(renderer.render(scene.window, true));

        // Something under the cover changes: the area is drawn again.
        scene.under->setBackgroundColor(CGColor{1, 0, 1, 1});
        scene.under->draws = 0;
        ASSERT_TRUE(renderer.render(scene.window));
        // Compares both ways: a hiding cover must give no draw at all, any other at least one.
        EXPECT_EQ(scene.under->draws == 0, c.hides);
        EXPECT_EQ(differingFromFullRedraw(scene.window, renderer.lastDamage()), 0);
        scene.window->setHidden(true);
    }
}

// The region may be smaller than the shape but not larger: a pixel wrongly taken as solid would
// hide what should show through. For the tile it is 358 * 120 - 4 * 196 = 42176 pixels.
TEST(PixelRegion, SolidPixelsLieWhollyInsideTheRoundedShapeAndDoNotOverlap) {
    struct Case {
        CGRect rect;
        CGFloat radius;
    };
    // Besides the tile: edges off the pixel grid, a radius of half the height, one too large for
    // its square, and a strip from x 0.2 to 0.7 that holds no whole pixel.
    const std::vector<Case> cases = {
        {{16, 96, 358, 120.994}, 14}, {{0.5, 0.5, 10, 10}, 0},  {{2, 3, 40, 20}, 10},
        {{0, 0, 10, 10}, 8},          {{0.2, 0.7, 0.5, 30}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rect.width()) + " r " + std::to_string(c.radius));
        const CAPixelRegion region = CASolidPixels(c.rect, c.radius);
        // The radius is cut to half the shorter side: 8 in a 10 by 10 square becomes 5. Uncut, the
        // clamps below would get a lower bound of 8 above an upper one of 2, which std::clamp does
        // not allow.
        const CGFloat r = std::min({c.radius, c.rect.width() / 2, c.rect.height() / 2});
        // A point is inside the rounded shape when it is inside the rectangle and not beyond a corner's arc.
        auto inside = [&](CGFloat x, CGFloat y) {
            if (x < c.rect.minX() || x > c.rect.maxX() || y < c.rect.minY() || y > c.rect.maxY()) return false;
            // The nearest point of the rectangle inset by r; near a corner it is the arc's centre.
            // For the tile's corner (16, 96) it is (30, 110), about 19.8 away and so beyond the
            // radius of 14.
            const CGFloat cx = std::clamp(x, c.rect.minX() + r, c.rect.maxX() - r);
            const CGFloat cy = std::clamp(y, c.rect.minY() + r, c.rect.maxY() - r);
            return std::hypot(x - cx, y - cy) <= r + 1e-9;
        };
        for (std::size_t i = 0; i < region.size(); ++i) {
            const CGRect& piece = region[i];
            EXPECT_EQ(piece, piece.integral());
            // The shape is convex, so four corners inside put the whole piece inside.
            for (CGFloat x : {piece.minX(), piece.maxX()})
                for (CGFloat y : {piece.minY(), piece.maxY()}) EXPECT_TRUE(inside(x, y)) << x << "," << y;
            for (std::size_t j = i + 1; j < region.size(); ++j) EXPECT_FALSE(piece.intersects(region[j]));
        }
    }
    // The tile loses only its corner squares and its partly covered last row.
    EXPECT_EQ(CAArea(CASolidPixels({16, 96, 358, 120.994}, 14)), 358.0 * 120 - 4 * 14 * 14);
}

TEST(PixelRegion, SubtractingLeavesDisjointPiecesThatMakeUpTheRest) {
    const CGRect a{0, 0, 20, 10};
    // The cut areas are 16, 30, 200, 0 and 25: a hole inside, one across the left side, one over
    // everything, one apart and one over a corner.
    const std::vector<CGRect> holes = {{5, 2, 4, 4}, {-5, -5, 8, 30}, {0, 0, 20, 10}, {30, 30, 2, 2}, {15, 5, 10, 10}};
    for (const CGRect& hole : holes) {
        const CAPixelRegion rest = CASubtract(a, hole);
        const CGRect cut = a.intersection(hole);
        // Overlapping or straying pieces could also add up to this area; together with the checks
        // below it proves that nothing of the rest is missing.
        EXPECT_EQ(CAArea(rest), 200 - (cut.isNull() ? 0 : cut.width() * cut.height()));
        for (std::size_t i = 0; i < rest.size(); ++i) {
            EXPECT_TRUE(a.contains(rest[i]));
            EXPECT_FALSE(rest[i].intersects(hole));
            for (std::size_t j = i + 1; j < rest.size(); ++j) EXPECT_FALSE(rest[i].intersects(rest[j]));
        }
    }
}

}  // namespace
