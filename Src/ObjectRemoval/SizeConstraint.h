#pragma once
// A width or height constraint of a storyboard scene: its constant sizes one view, which
// keeps its centre. Layout in this tree is frames, so the constraint writes the frame.

#include "Platform/CoreGraphics/CGGeometry.h"

#include <memory>

class UIView;

class SizeConstraint {
public:
    // square: a width constraint whose view keeps a 1:1 aspect ratio.
    enum class Dimension { width, height, square };

    SizeConstraint(std::weak_ptr<UIView> view, Dimension dimension, CGFloat constant);

    CGFloat constant() const { return constant_; }
    void setConstant(CGFloat constant);

private:
    std::weak_ptr<UIView> view_;
    Dimension dimension_;
    CGFloat constant_;
};
