// Controls: control events from touches, per-state button content, slider, switch,
// page control and spinner.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/QuartzCore/CARenderer.h"
#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIPageControl.h"
#include "Platform/UIKit/UISlider.h"
#include "Platform/UIKit/UISwitch.h"
#include "tests/Support/TouchSynthesis.h"

namespace {

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().useManualClock(true);
        root = std::make_shared<UIView>(CGRect{0, 0, 400, 400});
    }

    // Records the names of the events a control sends.
    void record(UIControl& control) {
        const std::pair<unsigned, const char*> events[] = {
            {UIControlEventTouchDown, "down"}, {UIControlEventTouchDragExit, "exit"},
            {UIControlEventTouchDragEnter, "enter"}, {UIControlEventTouchUpInside, "upInside"},
            {UIControlEventTouchUpOutside, "upOutside"}, {UIControlEventTouchCancel, "cancel"},
            {UIControlEventValueChanged, "changed"}};
        for (auto& [event, name] : events) {
            std::string label = name;
            control.addTarget([this, label](UIControl&) { log.push_back(label); }, event);
        }
    }

    std::shared_ptr<UIView> root;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(ControlTest, ButtonSendsTouchEventsAndIgnoresTouchesWhenDisabled) {
    auto button = std::make_shared<UIButton>(CGRect{100, 100, 80, 40});
    root->addSubview(button);
    record(*button);
    TouchSynthesis fingers(root);

    fingers.tap({140, 120});
    EXPECT_EQ(log, (std::vector<std::string>{"down", "upInside"}));
    log.clear();
    // Dragged far away and back out: exits once, lifts outside.
    fingers.down({CGPoint{140, 120}});
    EXPECT_TRUE(button->isHighlighted());
    fingers.move({CGPoint{140, 300}});
    EXPECT_FALSE(button->isHighlighted());
    fingers.move({CGPoint{140, 310}});
    fingers.up();
    EXPECT_EQ(log, (std::vector<std::string>{"down", "exit", "upOutside"}));

    log.clear();
    button->setEnabled(false);
    fingers.tap({140, 120});
    EXPECT_TRUE(log.empty());
}

TEST_F(ControlTest, ButtonContentFallsBackToTheNormalState) {
    auto button = std::make_shared<UIButton>(CGRect{0, 0, 100, 40});
    button->setTitle("Save", UIControlStateNormal);
    button->setTitle("Saved", UIControlStateSelected);
    EXPECT_EQ(button->currentTitle(), "Save");
    EXPECT_EQ(button->titleLabel()->text(), "Save");
    button->setSelected(true);
    EXPECT_EQ(button->titleLabel()->text(), "Saved");
    button->setHighlighted(true);  // selected + highlighted falls back to selected
    EXPECT_EQ(button->currentTitle(), "Saved");
    button->setSelected(false);
    EXPECT_EQ(button->currentTitle(), "Save");  // highlighted has none of its own
    EXPECT_EQ(button->image(UIControlStateDisabled), nullptr);
}

TEST_F(ControlTest, SliderFollowsTheThumbAndReportsValueChanges) {
    auto slider = std::make_shared<UISlider>(CGRect{0, 0, 228, 40});
    slider->setMinimumValue(0);
    slider->setMaximumValue(100);
    slider->setValue(250);
    EXPECT_EQ(slider->value(), 100);  // clamped
    slider->setValue(0);
    root->addSubview(slider);
    record(*slider);
    TouchSynthesis fingers(root);

    // The usable run is 228 - 28 = 200 points; the thumb starts centred at x = 14.
    fingers.drag({14, 20}, {114, 20}, 4);
    EXPECT_NEAR(slider->value(), 50, 1e-4);
    EXPECT_EQ(std::count(log.begin(), log.end(), "changed"), 4);

    log.clear();
    fingers.drag({200, 20}, {220, 20});  // off the thumb: nothing moves
    EXPECT_NEAR(slider->value(), 50, 1e-4);
    EXPECT_EQ(std::count(log.begin(), log.end(), "changed"), 0);

    slider->isContinuous = false;
    fingers.drag({114, 20}, {164, 20}, 5);
    EXPECT_NEAR(slider->value(), 75, 1e-4);
    EXPECT_EQ(std::count(log.begin(), log.end(), "changed"), 1);
    CGRect thumb = slider->thumbRect(slider->bounds(), slider->trackRect(slider->bounds()), 75);
    EXPECT_NEAR(thumb.midX(), 164, 1e-9);
}

TEST_F(ControlTest, SwitchAndPageControlChangeOnTap) {
    auto toggle = std::make_shared<UISwitch>(CGRect{10, 10, 0, 0});
    auto pages = std::make_shared<UIPageControl>(CGRect{0, 100, 200, 30});
    pages->setNumberOfPages(3);
    root->addSubview(toggle);
    root->addSubview(pages);
    record(*toggle);
    TouchSynthesis fingers(root);
    fingers.tap({30, 25});
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(log, (std::vector<std::string>{"down", "changed", "upInside"}));

    int changes = 0;
    pages->addTarget([&](UIControl&) { ++changes; }, UIControlEventValueChanged);
    fingers.tap({150, 115});
    fingers.tap({150, 115});
    fingers.tap({150, 115});  // already on the last page
    EXPECT_EQ(pages->currentPage(), 2);
    fingers.tap({20, 115});
    EXPECT_EQ(pages->currentPage(), 1);
    EXPECT_EQ(changes, 3);
}

TEST_F(ControlTest, ActivityIndicatorShowsAndTurnsOnlyWhileAnimating) {
    auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::large);
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_EQ(spinner->frame().size, (CGSize{37, 37}));
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    RunLoop::main().advance(0.26);
    EXPECT_EQ(spinner->phase(), 3);
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    RunLoop::main().advance(1);
    EXPECT_EQ(spinner->phase(), 3);
}

// The ring style: three quarters of a circle in the tint, whose gap moves on as it turns.
TEST_F(ControlTest, RingActivityIndicatorDrawsAnArcWhoseGapTurns) {
    auto ring = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::ringClipRotate);
    ring->color = UIColor::white();
    ring->startAnimating();
    const auto alphaAt = [&ring](double degrees) {
        auto image = CARenderer::image(*ring->layer(), 1);
        const CGFloat radius = 37 / 2.0 - std::max<CGFloat>(2, 37 / 12.0);
        const double a = degrees * M_PI / 180;
        const int x = static_cast<int>(18.5 + radius * std::cos(a)), y = static_cast<int>(18.5 + radius * std::sin(a));
        return image->row(y)[x * 4 + 3];
    };
    // At phase 0 the arc starts at the top and runs clockwise for 270 degrees: the gap is top-left.
    EXPECT_GT(alphaAt(0), 200);      // right
    EXPECT_GT(alphaAt(90), 200);     // bottom
    EXPECT_LT(alphaAt(-135), 40);    // top-left, in the gap
    RunLoop::main().advance(0.26);   // three twelfths of a turn later the gap has moved to the top-right
    EXPECT_EQ(ring->phase(), 3);
    EXPECT_GT(alphaAt(-135), 200);
    EXPECT_LT(alphaAt(-45), 40);
}
