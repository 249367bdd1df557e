/*
 * Applies a constant to the view's bounds at construction and at every later change, then restores
 * the centre; a square writes both sides.
 */
#include "Src/ObjectRemoval/SizeConstraint.h"

#include "Platform/UIKit/UIView.h"

SizeConstraint::SizeConstraint(std::weak_ptr<UIView> view, Dimension dimension, CGFloat constant)
    : view_(std::move(view)), dimension_(dimension), constant_(constant) {
    setConstant(constant);
}

void SizeConstraint::setConstant(CGFloat constant) {
    // Stored first, so constant() reports it even when the view is gone.
    constant_ = constant;
    auto view = view_.lock();
    if (!view) return;
    const CGPoint centre = view->center();
    CGRect bounds = view->bounds();
    if (dimension_ != Dimension::height) bounds.size.width = constant;
    if (dimension_ != Dimension::width) bounds.size.height = constant;
    view->setBounds(bounds);
    view->setCenter(centre);
}
