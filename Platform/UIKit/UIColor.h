#pragma once
// An sRGB colour with alpha; named colours come from the colour table of the bundle.

#include <memory>
#include <string>

#include "Platform/CoreGraphics/CGColor.h"

class UIColor;
using UIColorRef = std::shared_ptr<UIColor>;

class UIColor {
public:
    static UIColorRef make(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    static UIColorRef white(CGFloat white, CGFloat alpha);
    static UIColorRef fromCGColor(const CGColor& color);
    // From the bundle's colour table (Colors.json); nullptr when the name is not there.
    static UIColorRef named(const std::string& name);

    static UIColorRef clear();
    static UIColorRef black();
    static UIColorRef white();
    static UIColorRef darkGray();
    static UIColorRef lightGray();
    static UIColorRef gray();
    static UIColorRef red();
    static UIColorRef green();
    static UIColorRef blue();
    static UIColorRef yellow();
    static UIColorRef orange();
    static UIColorRef systemBlue();
    static UIColorRef label();
    static UIColorRef systemBackground();

    explicit UIColor(const CGColor& color) : color_(color) {}

    const CGColor& cgColor() const { return color_; }
    UIColorRef withAlphaComponent(CGFloat alpha) const;
    bool getRed(CGFloat& red, CGFloat& green, CGFloat& blue, CGFloat& alpha) const;
    bool getWhite(CGFloat& white, CGFloat& alpha) const;
    CGFloat alpha() const { return color_.alpha; }

    // Set as fill / stroke / both colours of the current UIKit context.
    void setFill() const;
    void setStroke() const;
    void set() const;

    bool operator==(const UIColor& other) const { return color_ == other.color_; }
    bool operator!=(const UIColor& other) const { return !(*this == other); }

private:
    CGColor color_;
};
