#pragma once
// A horizontal slider: a track split by a thumb at the value's place between the
// minimum and maximum. Dragging the thumb changes the value and sends value changed
// (while dragging when continuous, else once at the end).

#include <map>

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIImage.h"

class UISlider : public UIControl {
public:
    UISlider() : UISlider(CGRect{}) {}
    explicit UISlider(const CGRect& frame);

    float value() const { return value_; }
    void setValue(float value, bool animated = false);
    float minimumValue() const { return minimum_; }
    void setMinimumValue(float minimum);
    float maximumValue() const { return maximum_; }
    void setMaximumValue(float maximum);
    bool isContinuous = true;

    UIColorRef minimumTrackTintColor;  // null: the tint colour
    UIColorRef maximumTrackTintColor;  // null: light grey
    UIColorRef thumbTintColor;         // null: white
    void setThumbImage(UIImageRef image, unsigned state);
    UIImageRef thumbImage(unsigned state) const;
    UIImageRef currentThumbImage() const { return thumbImage(state()); }

    CGRect trackRect(const CGRect& bounds) const;
    CGRect thumbRect(const CGRect& bounds, const CGRect& track, float value) const;

    bool beginTracking(const UITouch& touch, const UIEvent* event) override;
    bool continueTracking(const UITouch& touch, const UIEvent* event) override;
    void endTracking(const UITouch* touch, const UIEvent* event) override;
    void draw(const CGRect& rect) override;
    CGSize sizeThatFits(const CGSize& size) const override;

private:
    CGSize thumbSize() const;
    float valueAt(CGFloat x) const;

    float value_ = 0;
    float minimum_ = 0;
    float maximum_ = 1;
    CGFloat grabOffset_ = 0;  // finger to thumb centre, so the thumb does not jump
    std::map<unsigned, UIImageRef> thumbImages_;
};
