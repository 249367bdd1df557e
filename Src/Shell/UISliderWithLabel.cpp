/*
 * Builds a slider row in code, registers it as a nib and keeps its label in step with the slider.
 * A user's change goes through sliderChanged, which writes the label and tells the delegate; a
 * change from code goes through setSliderValue, which writes the label and moves the slider. make
 * must be used to get a working row, since the constructor alone loads no content.
 */
#include "Src/Shell/UISliderWithLabel.h"

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINib.h"
#include "Src/Shell/Outlet.h"
#include "Src/Shell/PanelSliders.h"

#include <cmath>
#include <cstdio>
#include <cstdint>

namespace {

constexpr const char* kName = "UISliderWithLabel";

// value × 100 as whole digits, truncated toward zero.
std::string percentText(float value) {
    const float product = value * 100.0f;
    // Keeps the cast below within 64 bits and stops on NaN or infinity. For example, 0.756 passes
    // and becomes "75".
    if (!std::isfinite(product) || std::fabs(product) >= 9.2e18f) fatalError("UISliderWithLabel: value out of range");
    return std::to_string(static_cast<std::int64_t>(product));
}

std::string degreeText(float value) {
    // A full turn is 1.0, so 0.25 gives 90°. The format rounds to the nearest whole degree instead
    // of truncating: 0.999 gives 359.64 and shows 360°.
    const float product = value * 360.0f;
    if (!std::isfinite(product)) fatalError("UISliderWithLabel: value out of range");
    // The largest finite float has 39 digits before the point, so sign, digits, degree sign and
    // terminator fit.
    char text[64];
    std::snprintf(text, sizeof text, "%0.0f\u00B0", static_cast<double>(product));
    return text;
}

// The row: the slider on the left, the value at the right end.
std::vector<std::shared_ptr<UIView>> makeRow(UIResponder* owner) {
    auto main = std::make_shared<UIView>(CGRect{{0, 0}, {343, 44}});
    main->setBackgroundColor(UIColor::clear());
    auto slider = std::make_shared<CustomSlider>(CGRect{{16, 7}, {263, 30}});
    // Extra width goes to the slider, while the label keeps its size and its distance from the
    // right end.
    slider->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    auto label = std::make_shared<UILabel>(CGRect{{287, 7}, {44, 30}});
    label->autoresizingMask = UIViewAutoresizingFlexibleLeftMargin;
    label->setTextColor(UIColor::white());
    label->setTextAlignment(NSTextAlignment::right);
    label->setFont(UIFont::systemFont(14));
    label->setText("0");
    main->addSubview(slider);
    main->addSubview(label);
    if (auto row = dynamic_cast<UISliderWithLabel*>(owner)) {
        row->mainView = main;
        row->slider = slider;
        row->sliderValue = label;
        // Weak, because the row owns the slider and the slider owns this closure; a strong pointer
        // would form a cycle and the row would never be freed.
        std::weak_ptr<UISliderWithLabel> weak = std::static_pointer_cast<UISliderWithLabel>(row->shared());
        slider->addTarget(
            [weak](UIControl& sender) {
                if (auto self = weak.lock()) self->sliderChanged(static_cast<UISlider&>(sender));
            },
            UIControlEventValueChanged);
    }
    return {main};
}

// Runs during static initialisation, so that make can find the nib by name.
const bool registered = (UINib::registerNib(kName, makeRow), true);

}  // namespace

std::shared_ptr<UISliderWithLabel> UISliderWithLabel::make(const CGRect& frame) {
    auto row = std::make_shared<UISliderWithLabel>(frame);
    // Loaded after make_shared because makeRow asks the row for a shared pointer to itself.
    row->loadViewFromNib();
    return row;
}

float UISliderWithLabel::value() const { return requireOutlet(slider, kName, "slider")->value(); }

void UISliderWithLabel::loadViewFromNib() {
    auto views = UINib::make(kName)->instantiate(this);
    if (views.empty() || !views.front()) fatalError("UISliderWithLabel: the nib's first object is not a view");
    auto content = views.front();
    addSubview(content);
    content->setFrame(bounds());
}

void UISliderWithLabel::sliderChanged(UISlider& sender) {
    requireOutlet(sliderValue, kName, "sliderValue")->setText(percentText(requireOutlet(slider, kName, "slider")->value()));
    if (auto delegate = uiSliderDelegate.lock()) delegate->sliderValueDidChange(sender.value());
}

void UISliderWithLabel::setSliderValue(float value, bool degreeMode, bool animated) {
    requireOutlet(sliderValue, kName, "sliderValue")->setText(degreeMode ? degreeText(value) : percentText(value));
    requireOutlet(slider, kName, "slider")->setValue(value, animated);
}
