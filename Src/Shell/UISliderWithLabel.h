#pragma once
// A panel row of a slider and its value label, built from the nib "UISliderWithLabel";
// changes made by the user update the label and reach the delegate.

#include "Platform/UIKit/UIView.h"

#include <memory>

class CustomSlider;
class UILabel;
class UISlider;

class UISliderWithLabelDelegate {
public:
    virtual ~UISliderWithLabelDelegate() = default;
    virtual void sliderValueDidChange(float value) = 0;
};

class UISliderWithLabel : public UIView {
public:
    static std::shared_ptr<UISliderWithLabel> make(const CGRect& frame);
    explicit UISliderWithLabel(const CGRect& frame) : UIView(frame) {}

    std::weak_ptr<UILabel> sliderValue;
    std::weak_ptr<CustomSlider> slider;
    std::weak_ptr<UIView> mainView;
    std::weak_ptr<UISliderWithLabelDelegate> uiSliderDelegate;

    float value() const;
    // The nib's value-changed action.
    void sliderChanged(UISlider& sender);
    void loadViewFromNib();
    // Degree mode shows value × 360 with a degree sign; the delegate is not told.
    void setSliderValue(float value, bool degreeMode = false, bool animated = true);
};
