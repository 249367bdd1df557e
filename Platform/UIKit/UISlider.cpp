/*
 * Maps a value between two limits to a thumb position along a track, and a finger position back to
 * a value. Drawing and hit testing share the same track and thumb rectangles, so the thumb is
 * grabbed where it is drawn. A drag has to start on or near the thumb; its moves then pass through
 * valueAt and setValue, which clamps and asks for a redraw. Value changed is sent from the
 * tracking methods, not from setValue.
 */
#include "Platform/UIKit/UISlider.h"

#include <algorithm>

#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UITouch.h"

namespace {
constexpr CGFloat trackHeight = 4;
constexpr CGFloat thumbDiameter = 28;
constexpr CGFloat grabMargin = 10;
}  // namespace

UISlider::UISlider(const CGRect& frame) : UIControl(frame) { isOpaque = false; }

void UISlider::setValue(float value, bool /*animated*/) {
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    value_ = std::clamp(value, minimum_, std::max(minimum_, maximum_));
    setNeedsDisplay();
}

void UISlider::setMinimumValue(float minimum) {
    minimum_ = minimum;
    // The limits never cross: on a 0 to 1 slider a minimum of 5 lifts the maximum to 5, and the
    // setValue below then pulls the value to 5.
    maximum_ = std::max(maximum_, minimum);
    setValue(value_);
}

void UISlider::setMaximumValue(float maximum) {
    maximum_ = maximum;
    minimum_ = std::min(minimum_, maximum);
    setValue(value_);
}

void UISlider::setThumbImage(UIImageRef image, unsigned state) {
    thumbImages_[state] = std::move(image);
    setNeedsDisplay();
}

UIImageRef UISlider::thumbImage(unsigned state) const {
    if (auto it = thumbImages_.find(state); it != thumbImages_.end()) return it->second;
    if (auto it = thumbImages_.find(UIControlStateNormal); it != thumbImages_.end()) return it->second;
    return nullptr;
}

CGSize UISlider::thumbSize() const {
    auto image = currentThumbImage();
    return image ? image->size() : CGSize{thumbDiameter, thumbDiameter};
}

CGRect UISlider::trackRect(const CGRect& b) const {
    return {b.minX(), b.midY() - trackHeight / 2, b.width(), trackHeight};
}

CGRect UISlider::thumbRect(const CGRect& /*bounds*/, const CGRect& track, float value) const {
    CGSize thumb = thumbSize();
    float span = maximum_ - minimum_;
    CGFloat fraction = span > 0 ? (std::clamp(value, minimum_, maximum_) - minimum_) / span : 0;
    // The centre stops half a thumb short of either end, so the thumb stays inside the track. With
    // a 200-point track at 0 and a 28-point thumb, fraction 0.5 gives 14 + 172 × 0.5 = 100.
    CGFloat centerX = track.minX() + thumb.width / 2 + (track.width() - thumb.width) * fraction;
    return {centerX - thumb.width / 2, track.midY() - thumb.height / 2, thumb.width, thumb.height};
}

float UISlider::valueAt(CGFloat x) const {
    CGRect track = trackRect(bounds());
    CGFloat usable = track.width() - thumbSize().width;
    // Inverse of thumbRect: there, x = 100 gives (100 - 14) / 172 = 0.5. A track no wider than the
    // thumb yields the minimum.
    CGFloat fraction = usable > 0 ? (x - track.minX() - thumbSize().width / 2) / usable : 0;
    return minimum_ + static_cast<float>(std::clamp<CGFloat>(fraction, 0, 1)) * (maximum_ - minimum_);
}

bool UISlider::beginTracking(const UITouch& touch, const UIEvent* /*event*/) {
    CGRect thumb = thumbRect(bounds(), trackRect(bounds()), value_);
    CGPoint p = touch.location(this);
    // The negative inset grows the target, so a 28-point thumb can be grabbed within 48 points.
    if (!thumb.insetBy(-grabMargin, -grabMargin).contains(p)) return false;
    grabOffset_ = p.x - thumb.midX();
    return true;
}

bool UISlider::continueTracking(const UITouch& touch, const UIEvent* /*event*/) {
    float old = value_;
    setValue(valueAt(touch.location(this).x - grabOffset_));
    // Compared after clamping, so dragging on beyond an end sends nothing more.
    if (isContinuous && value_ != old) sendActions(UIControlEventValueChanged);
    return true;
}

void UISlider::endTracking(const UITouch* touch, const UIEvent* event) {
    // continueTracking takes the last position but stays silent when not continuous, so the action
    // goes out once. Without a touch nothing is sent.
    if (!isContinuous && touch) {
        continueTracking(*touch, event);
        sendActions(UIControlEventValueChanged);
    }
}

void UISlider::draw(const CGRect& /*rect*/) {
    auto context = UIGraphicsGetCurrentContext();
    if (!context) return;
    CGRect track = trackRect(bounds());
    CGRect thumb = thumbRect(bounds(), track, value_);
    auto minColor = minimumTrackTintColor ? minimumTrackTintColor : tintColor();
    auto maxColor = maximumTrackTintColor ? maximumTrackTintColor : UIColor::lightGray();
    context->setFillColor(minColor->cgColor());
    context->fill(CGRect{track.minX(), track.minY(), thumb.midX() - track.minX(), track.height()});
    context->setFillColor(maxColor->cgColor());
    context->fill(CGRect{thumb.midX(), track.minY(), track.maxX() - thumb.midX(), track.height()});
    if (auto image = currentThumbImage()) {
        image->draw(thumb);
        return;
    }
    context->setFillColor(CGColor::gray(0.8, 1));
    context->fillEllipse(thumb);
    context->setFillColor((thumbTintColor ? thumbTintColor : UIColor::white())->cgColor());
    context->fillEllipse(thumb.insetBy(0.5, 0.5));
}

CGSize UISlider::sizeThatFits(const CGSize& size) const {
    return {std::max(size.width, thumbSize().width), std::max<CGFloat>(thumbSize().height, 31)};
}
