/*
 * Keeps one on/off flag and draws it as a rounded track with a round thumb. A finger lifted inside
 * flips the flag through setOn and then reports the change, while setOn alone only asks for a
 * redraw.
 */
#include "Platform/UIKit/UISwitch.h"

#include <algorithm>

#include "Platform/CoreGraphics/CGPath.h"
#include "Platform/UIKit/UIGraphics.h"

// Only the origin of the given frame is used; the size is fixed at 51 by 31.
UISwitch::UISwitch(const CGRect& frame) : UIControl(CGRect{frame.origin, CGSize{51, 31}}) { isOpaque = false; }

void UISwitch::setOn(bool on, bool /*animated*/) {
    on_ = on;
    setNeedsDisplay();
}

void UISwitch::endTracking(const UITouch* /*touch*/, const UIEvent* /*event*/) {
    // Only a lift inside toggles; UIControl reports it as touch up inside.
    if (!isTouchInside()) return;
    setOn(!on_, true);
    sendActions(UIControlEventValueChanged);
}

void UISwitch::draw(const CGRect& /*rect*/) {
    auto context = UIGraphicsGetCurrentContext();
    if (!context) return;
    CGRect b = bounds();
    CGFloat radius = std::min(b.width(), b.height()) / 2;
    CGPath track;
    track.addRoundedRect(b, radius, radius);
    auto trackColor = on_ ? (onTintColor ? onTintColor : UIColor::make(0.2, 0.78, 0.35, 1)) : UIColor::white(0.9, 1);
    context->setFillColor(trackColor->cgColor());
    context->beginPath();
    context->addPath(track);
    context->fillPath();
    CGFloat d = b.height() - 4;
    // At 31 points high the thumb is 27 across, so x is 2 when off and 51 - 27 - 2 = 22 when on.
    CGRect thumb{on_ ? b.maxX() - d - 2 : b.minX() + 2, b.minY() + 2, d, d};
    context->setFillColor((thumbTintColor ? thumbTintColor : UIColor::white())->cgColor());
    context->fillEllipse(thumb);
}
