// The host draws only what changed: nothing for a frame without change, and for a change only
// the old and new places of what changed, with the same pixels a full redraw gives.
#include "HostTestScene.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Host/HostRenderer.h"
#include "Platform/UIKit/UIView.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

class HostDamage : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().useManualClock(true);
        UIScreen::main()->reset();
        scene = std::make_unique<HostTestScene>();
        other = std::make_shared<UIView>(CGRect{20, 40, 50, 30});
        other->setBackgroundColor(UIColor::blue());
        scene->root->view()->addSubview(other);
        ASSERT_TRUE(renderer.render(scene->window));
    }
    void TearDown() override { RunLoop::main().runUntilIdle(); }

    // Marks every pixel of the back buffer, so that what a frame rewrites shows.
    void mark() {
        for (std::size_t i = 0; i < std::size_t(renderer.width()) * renderer.height(); ++i)
            std::memcpy(renderer.pixels() + i * 4, kMark, 4);
    }
    bool marked(int x, int y) const {
        return std::memcmp(renderer.pixels() + y * renderer.bytesPerRow() + x * 4, kMark, 4) == 0;
    }
    // The rewritten pixels: exactly those inside the frame's damage rectangles.
    CGRect rewrittenBox() const {
        CGRect box = CGRect::null();
        for (int y = 0; y < renderer.height(); ++y)
            for (int x = 0; x < renderer.width(); ++x)
                if (!marked(x, y)) box = box.unionWith(CGRect(x, y, 1, 1));
        return box;
    }

    static constexpr std::uint8_t kMark[4] = {1, 2, 3, 4};
    std::unique_ptr<HostTestScene> scene;
    std::shared_ptr<UIView> other;
    HostRenderer renderer{390, 844, 1.0};
};

TEST_F(HostDamage, AFrameWithoutChangeDrawsNothing) {
    mark();
    scene->square->setFrame(scene->square->frame());  // the same frame again is no change
    scene->square->setBackgroundColor(UIColor::red());
    EXPECT_FALSE(renderer.render(scene->window));
    RunLoop::main().advance(1);  // past the check of plain-field attributes
    EXPECT_FALSE(renderer.render(scene->window));
    EXPECT_TRUE(renderer.lastDamage().empty());
    EXPECT_EQ(renderer.framesDrawn(), 1u);
    EXPECT_TRUE(marked(0, 0) && marked(195, 422) && marked(45, 55)) << "no pixel was written";
}

TEST_F(HostDamage, AChangeRedrawsOnlyItsOldAndNewPlacesLikeAFullRedraw) {
    struct Case {
        std::string name;
        std::function<void(HostTestScene&, UIView&)> change;
        CGRect expected;  // the pixels the frame may write: the union of old and new places
    };
    const CGRect square{95, 322, 200, 200}, small{20, 40, 50, 30};
    const std::vector<Case> cases = {
        {"colour", [](HostTestScene& s, UIView&) { s.square->setBackgroundColor(UIColor::green()); }, square},
        {"move", [](HostTestScene&, UIView& v) { v.setFrame({30, 60, 50, 30}); }, CGRect{20, 40, 60, 50}},
        {"hidden", [](HostTestScene&, UIView& v) { v.setHidden(true); }, small},
        {"opacity", [](HostTestScene& s, UIView&) { s.square->setAlpha(0.5); }, square},
        {"removed", [](HostTestScene&, UIView& v) { v.removeFromSuperview(); }, small},
        {"added", [](HostTestScene& s, UIView&) {
             auto badge = std::make_shared<UIView>(CGRect{300, 700, 20, 20});
             badge->setBackgroundColor(UIColor::black());
             s.root->view()->addSubview(badge);
         }, CGRect{300, 700, 20, 20}},
        {"shadow field", [](HostTestScene&, UIView& v) {
             v.layer()->shadowColor = CGColor::black();
             v.layer()->shadowOpacity = 1;
             v.layer()->shadowRadius = 0;
             v.layer()->shadowOffset = {0, 10};
         }, CGRect{20, 40, 50, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        mark();
        c.change(*scene, *other);
        if (c.name == "shadow field") RunLoop::main().advance(1);  // no setter: seen by the periodic check
        ASSERT_TRUE(renderer.render(scene->window));
        const CGRect box = rewrittenBox();
        EXPECT_TRUE(c.expected.insetBy(-3, -3).contains(box)) << "rewrote " << box.minX() << "," << box.minY() << " "
                                                               << box.width() << "x" << box.height();
        EXPECT_TRUE(box.contains(c.expected.insetBy(1, 1)));
        // What was drawn is what a full redraw shows there.
        HostRenderer fresh(390, 844, 1.0);
        ASSERT_TRUE(fresh.render(scene->window));
        int differing = 0;
        for (int y = 0; y < renderer.height(); ++y)
            for (int x = 0; x < renderer.width(); ++x) {
                const std::size_t at = y * renderer.bytesPerRow() + x * 4;
                if (!marked(x, y) && std::memcmp(renderer.pixels() + at, fresh.pixels() + at, 4) != 0) ++differing;
            }
        EXPECT_EQ(differing, 0);
        TearDown();
    }
}

TEST_F(HostDamage, AnAnimationRedrawsItsLayerEveryFrameUntilItEnds) {
    UIView::animate(0.5, [this] { other->setFrame({20, 140, 50, 30}); });
    RunLoop::main().advance(0.1);
    mark();
    ASSERT_TRUE(renderer.render(scene->window));
    EXPECT_TRUE(marked(195, 422)) << "the square did not move";
    RunLoop::main().advance(0.1);
    EXPECT_TRUE(renderer.render(scene->window)) << "still animating";
    RunLoop::main().advance(1);
    EXPECT_TRUE(renderer.render(scene->window)) << "the end of the animation is drawn";
    EXPECT_FALSE(renderer.render(scene->window));
}

}  // namespace
