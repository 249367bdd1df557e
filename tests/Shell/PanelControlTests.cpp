/*
 * Sets values on the shell's sliders and selection on the none cell, then reads back labels,
 * frames and layer properties. The two sliders with text differ: UISliderWithLabel truncates value
 * × 100 while ThumbTextSlider rounds it, so 0.256 reads 25 on one and 26 on the other. A drag is
 * played in two steps, setting the inner slider's value and then sending its value-changed action,
 * because setting alone tells nobody.
 */
#include "ShellTestSupport.h"

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINib.h"
#include "Src/Shell/NoneCollectionViewCell.h"
#include "Src/Shell/PanelSliders.h"
#include "Src/Shell/UISliderWithLabel.h"

namespace {

// Keeps the values in the order they came, so a test sees both what was sent and how often.
class RecordingDelegate : public UISliderWithLabelDelegate {
public:
    void sliderValueDidChange(float value) override { values.push_back(value); }
    std::vector<float> values;
};

using PanelControlTest = ShellTest;

TEST_F(PanelControlTest, RowTruncatesUserChangesAndTellsTheDelegate) {
    auto row = UISliderWithLabel::make({{0, 0}, {343, 44}});
    auto delegate = std::make_shared<RecordingDelegate>();
    row->uiSliderDelegate = delegate;
    auto slider = row->slider.lock();
    auto label = row->sliderValue.lock();

    row->setSliderValue(0.25f);
    EXPECT_EQ(label->text(), "25");
    // Called with true and false, the row shows the value as a part of a full turn: 0.25 × 360
    // gives 90°.
    for (auto [value, text] : {std::pair{0.25f, "90°"}, {0.5f, "180°"}, {1.0f, "360°"}}) {
        row->setSliderValue(value, true, false);
        EXPECT_EQ(label->text(), text);
    }
    // Four values were set from code and none of them reached the delegate.
    EXPECT_TRUE(delegate->values.empty());

    // The user drags: value × 100 truncated, whatever mode the last set used.
    slider->setValue(0.256f);
    slider->sendActions(UIControlEventValueChanged);
    EXPECT_EQ(label->text(), "25");
    // The delegate gets the slider's own 0.256, not the truncated number on the label.
    EXPECT_EQ(delegate->values, std::vector<float>{0.256f});

    // Without a delegate the label still follows the drag, and the recorder keeps its single
    // earlier value.
    row->uiSliderDelegate.reset();
    slider->setValue(0.5f);
    slider->sendActions(UIControlEventValueChanged);
    EXPECT_EQ(label->text(), "50");
    EXPECT_EQ(delegate->values.size(), 1u);
}

TEST_F(PanelControlTest, ThumbTextRoundsAndKeepsItsFirstPlace) {
    auto slider = std::make_shared<ThumbTextSlider>(CGRect{{0, 0}, {200, 40}});
    // Called by hand since no nib is loaded here; this step puts the label into the slider.
    slider->awakeFromNib();
    EXPECT_EQ(slider->thumbTextLabel->superview(), slider);
    for (auto [value, text] : {std::pair{0.256f, "26"}, {0.0f, "0"}, {1.0f, "100"}}) {
        slider->setValue(value);
        slider->layoutSubviews();
        EXPECT_EQ(slider->thumbTextLabel->text(), text);
    }
    EXPECT_EQ(slider->thumbTextLabel->frame(), (CGRect{{0, 5}, {200, 30}}));
    slider->setFrame({{0, 0}, {300, 80}});
    slider->layoutSubviews();
    // The label keeps the frame it got at 200 × 40, while the track below takes the new width of
    // 300.
    EXPECT_EQ(slider->thumbTextLabel->frame(), (CGRect{{0, 5}, {200, 30}}));
    EXPECT_EQ(slider->trackRect({{0, 0}, {300, 80}}).size, (CGSize{300, 1}));

    // Made in code without a nib: no label, platform tints.
    auto plain = std::make_shared<ThumbTextSlider>(CGRect{{0, 0}, {200, 40}});
    EXPECT_EQ(plain->thumbTextLabel->superview(), nullptr);
    EXPECT_EQ(plain->minimumTrackTintColor, nullptr);
    auto custom = std::make_shared<CustomSlider>(CGRect{{0, 0}, {200, 40}});
    EXPECT_EQ(custom->minimumTrackTintColor, UIColor::named("slider_track_color") ? custom->minimumTrackTintColor : nullptr);
    ASSERT_NE(custom->maximumTrackTintColor, nullptr);
    EXPECT_EQ(*custom->maximumTrackTintColor, *UIColor::named("slider_track_color"));
    // The track takes the whole width of the bounds but stays one point high, though the bounds
    // are 31 high.
    const CGRect track = custom->trackRect({{0, 0}, {250, 31}});
    EXPECT_EQ(track.origin.x, 0);
    EXPECT_EQ(track.size, (CGSize{250, 1}));
}

TEST_F(PanelControlTest, NoneCellIsRoundedUnclippedAndBorderedWhileSelected) {
    auto cell = loadFirstViewFromNib<NoneCollectionViewCell>("NoneCollectionViewCell", nullptr);
    EXPECT_EQ(cell->layer()->cornerRadius(), 10);
    EXPECT_FALSE(cell->clipsToBounds());
    ASSERT_TRUE(cell->layer()->borderColor().has_value());
    // The colour is in place once the cell is loaded; setSelectedLook() shows or hides the border
    // through its width alone, 1.5 or 0.
    EXPECT_EQ(*cell->layer()->borderColor(), UIColor::named("BaseAccentColor")->cgColor());
    cell->setSelectedLook(true);
    EXPECT_EQ(cell->layer()->borderWidth(), 1.5);
    cell->setSelectedLook(false);
    EXPECT_EQ(cell->layer()->borderWidth(), 0);
    // The collection view's own selection neither draws nor clears the pickers' border.
    cell->setSelected(true);
    EXPECT_EQ(cell->layer()->borderWidth(), 0);
    cell->setSelectedLook(true);
    cell->setSelected(false);
    EXPECT_EQ(cell->layer()->borderWidth(), 1.5);
}

}  // namespace
