// The brush popup: preview size, counters, the two variants and their pop-in.

#include <gtest/gtest.h>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UISlider.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/ObjectRemoval/BrushSettingViewController.h"
#include "Src/Shell/CommonConstants.h"

namespace {

// Keeps each reported value in call order, so a test can check both what was reported and how many
// times.
struct Recorder : BrushSettingViewControllerDelegate {
    std::vector<float> sizes, opacities;
    void brushSizeDidChange(float value) override { sizes.push_back(value); }
    void opacityDidChange(float value) override { opacities.push_back(value); }
};

std::shared_ptr<BrushSettingViewController> makePopup(bool clone) {
    auto popup = UIStoryboard::make("EditingSubviews")
                     ->instantiateViewController<BrushSettingViewController>("BrushSettingViewController");
    // The flag has to be set before the view loads: the tests read the panel height and the hidden
    // opacity row straight after this returns, so the variant is already decided by then.
    popup->isCloneType = clone;
    popup->loadViewIfNeeded();
    return popup;
}

TEST(BrushSettingViewController, PreviewAndCounterFollowTheSize) {
    auto popup = makePopup(false);
    // The preview grows linearly from 8 to 65 points, 8 + 57 * value, so 0.5 gives 36.5. The
    // counter is the value times 100.
    const std::vector<std::tuple<float, double, std::string>> cases = {{0.0f, 8, "0"}, {1.0f, 65, "100"}, {0.5f, 36.5, "50"}};
    for (const auto& [value, diameter, counter] : cases) {
        popup->brushSizeSlider.lock()->setValue(value);
        // The handler is called directly with the slider as its argument, because it takes the new
        // value from the slider it is given.
        popup->sliderAdjusted(*popup->brushSizeSlider.lock());
        EXPECT_DOUBLE_EQ(popup->widthConstraint.lock()->constant(), diameter);
        EXPECT_DOUBLE_EQ(popup->brushSizeView.lock()->layer()->cornerRadius(), diameter / 2);
        EXPECT_EQ(popup->brushSizeCounterLabel.lock()->text(), counter);
    }
    popup->setInitialValues(0.5f, 0.25f);
    // The initial preview is 1.2 times what the slider handler gives for the same value, 43.8
    // instead of 36.5. It is the same factor by which the panel's own sides shrink during the
    // pop-in.
    EXPECT_DOUBLE_EQ(popup->widthConstraint.lock()->constant(), 36.5 * 1.2);
    EXPECT_EQ(popup->opacityValueLabel.lock()->text(), "25");
    EXPECT_FLOAT_EQ(popup->opacitySlider.lock()->value(), 0.25f);
}

TEST(BrushSettingViewController, OpacityIsReportedAndTruncated) {
    auto popup = makePopup(true);
    auto recorder = std::make_shared<Recorder>();
    popup->brushSliderDelegate = recorder;
    auto slider = popup->opacitySlider.lock();
    // 0.999 * 100 is 99.9, so the text separates truncation ("99") from rounding ("100").
    slider->setValue(0.999f);
    popup->brushOpacityAdjusted(*slider);
    EXPECT_EQ(popup->opacityValueLabel.lock()->text(), "99");
    EXPECT_NEAR(popup->opacityValue, 0.999, 1e-6);
    ASSERT_EQ(recorder->opacities.size(), 1u);
    // Moving the size slider rewrites the opacity text from the stored opacity.
    popup->sliderAdjusted(*popup->brushSizeSlider.lock());
    EXPECT_EQ(popup->opacityValueLabel.lock()->text(), "99");
    EXPECT_EQ(recorder->sizes.size(), 1u);
}

TEST(BrushSettingViewController, VariantsSizeThePanelAndPopIn) {
    // With the manual clock, time moves only through advance(), so the transparent start can be
    // read before the animation and the end state after it.
    RunLoop::main().useManualClock(true);
    // The panel width is a fixed share of the screen width and the height follows from the
    // variant. On a screen 390 points wide that is 289.12, with a height of about 326.7 for the
    // clone variant and 231.3 for the plain one.
    const double w = CommonConstants::screenWidth() * 0.7413333333333333;
    for (bool clone : {true, false}) {
        auto popup = makePopup(clone);
        const double ratio = clone ? 1.1300813008130082 : 0.8;
        EXPECT_DOUBLE_EQ(popup->brushSettingViewWidth.lock()->constant(), w);
        EXPECT_DOUBLE_EQ(popup->brushSettingViewHeight.lock()->constant(), w * ratio);
        EXPECT_EQ(popup->opacitySlider.lock()->isHidden(), !clone);
        EXPECT_EQ(popup->opacityName.lock()->isHidden(), !clone);
        EXPECT_EQ(popup->brushSettingView.lock()->alpha(), 0);
        popup->viewDidAppear(false);
        RunLoop::main().advance(0.2);
        RunLoop::main().advance(0.4);
        EXPECT_EQ(popup->brushSettingView.lock()->alpha(), 1);
        EXPECT_NEAR(popup->brushSettingViewWidth.lock()->constant(), w / 1.2, 1e-9);
        EXPECT_NEAR(popup->brushSettingViewHeight.lock()->constant(), w * ratio / 1.2, 1e-9);
        // The constraint constants alone would not show that a layout pass applied them, so the
        // resulting bounds are checked too.
        EXPECT_NEAR(popup->brushSettingView.lock()->bounds().size.width, w / 1.2, 1e-9);

        // After the resizes every control still lies whole inside the panel, at its own size.
        auto panel = popup->brushSettingView.lock();
        for (const auto& view : panel->subviews()) {
            // The opacity row is hidden in the plain variant and need not fit into that shorter
            // panel.
            if (view->isHidden()) continue;
            EXPECT_TRUE(panel->bounds().contains(view->frame())) << "a control pokes out of the panel";
            // A label squeezed to no width would still count as inside the panel, so a minimum
            // width is required as well.
            if (std::dynamic_pointer_cast<UILabel>(view)) EXPECT_GE(view->frame().size.width, 50);
        }
        EXPECT_NEAR(popup->brushSizeCounterLabel.lock()->frame().maxX(), panel->bounds().width() - 16, 1e-9)
            << "the counter keeps to the right edge";
    }
}

}  // namespace
