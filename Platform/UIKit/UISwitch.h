#pragma once
// An on/off switch: a tap toggles it and sends value changed.

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIControl.h"

class UISwitch : public UIControl {
public:
    UISwitch() : UISwitch(CGRect{}) {}
    explicit UISwitch(const CGRect& frame);

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    UIColorRef onTintColor;     // null: green
    UIColorRef thumbTintColor;  // null: white

    void endTracking(const UITouch* touch, const UIEvent* event) override;
    void draw(const CGRect& rect) override;
    CGSize sizeThatFits(const CGSize& /*size*/) const override { return {51, 31}; }

private:
    bool on_ = false;
};
