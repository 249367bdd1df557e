/*
 * Gives views the edge-inset arithmetic and the option constants they share. The unsigned
 * enumerations hold bits to be combined, while the enum classes are single choices.
 */
#pragma once
// UIKit's small geometry and option types shared by the views.

#include "Platform/CoreGraphics/CGGeometry.h"

struct UIEdgeInsets {
    CGFloat top = 0;
    CGFloat left = 0;
    CGFloat bottom = 0;
    CGFloat right = 0;

    static UIEdgeInsets zero() { return {}; }
    // Compares exactly, with no tolerance for rounding.
    bool operator==(const UIEdgeInsets& o) const {
        return top == o.top && left == o.left && bottom == o.bottom && right == o.right;
    }
    bool operator!=(const UIEdgeInsets& o) const { return !(*this == o); }
};

// The rectangle shrunk by the insets.
inline CGRect UIEdgeInsetsInsetRect(const CGRect& rect, const UIEdgeInsets& insets) {
    // Insets of top 5, left 10, bottom 5 and right 20 turn a 100 by 50 rectangle at (10, 20) into
    // 70 by 40 at (20, 25). Nothing is clamped: insets wider than the rectangle give a negative
    // width, and negative insets enlarge it.
    return {rect.origin.x + insets.left, rect.origin.y + insets.top,
            rect.size.width - insets.left - insets.right,
            rect.size.height - insets.top - insets.bottom};
}

enum class UIViewContentMode {
    scaleToFill, scaleAspectFit, scaleAspectFill, redraw, center,
    top, bottom, left, right, topLeft, topRight, bottomLeft, bottomRight,
};

// Each flag has its own bit, so flags combine with |; the result is an unsigned number that needs
// a cast to return to this type.
enum UIViewAutoresizing : unsigned {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1u << 0,
    UIViewAutoresizingFlexibleWidth = 1u << 1,
    UIViewAutoresizingFlexibleRightMargin = 1u << 2,
    UIViewAutoresizingFlexibleTopMargin = 1u << 3,
    UIViewAutoresizingFlexibleHeight = 1u << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1u << 5,
};

// The low values are separate flags, but the curve (from bit 16) and the transition (from bit 20)
// are numbers packed in fields. Mask out the whole field and compare it: CurveLinear is 3, so it
// contains the bits of both EaseIn and EaseOut.
enum UIViewAnimationOptions : unsigned {
    UIViewAnimationOptionNone = 0,
    UIViewAnimationOptionAllowUserInteraction = 1u << 1,
    UIViewAnimationOptionBeginFromCurrentState = 1u << 2,
    UIViewAnimationOptionCurveEaseInOut = 0u << 16,
    UIViewAnimationOptionCurveEaseIn = 1u << 16,
    UIViewAnimationOptionCurveEaseOut = 2u << 16,
    UIViewAnimationOptionCurveLinear = 3u << 16,
    UIViewAnimationOptionTransitionNone = 0u << 20,
    UIViewAnimationOptionTransitionFlipFromLeft = 1u << 20,
    UIViewAnimationOptionTransitionFlipFromRight = 2u << 20,
    UIViewAnimationOptionTransitionCurlUp = 3u << 20,
    UIViewAnimationOptionTransitionCurlDown = 4u << 20,
    UIViewAnimationOptionTransitionCrossDissolve = 5u << 20,
    UIViewAnimationOptionTransitionFlipFromTop = 6u << 20,
    UIViewAnimationOptionTransitionFlipFromBottom = 7u << 20,
};

enum class NSTextAlignment { left, center, right, justified, natural };

enum class NSLineBreakMode {
    byWordWrapping, byCharWrapping, byClipping, byTruncatingHead, byTruncatingTail,
    byTruncatingMiddle,
};
