/*
 * Supplies the default geometry and traits of one modal presentation. The controllers and the
 * container are held weakly, so the methods fall back to null, default traits or a zero rectangle
 * when one is gone. The frame and the removal of the presenter's view follow from style_, which
 * UIPresentationMachinery sets before it asks for either.
 */
#include "Platform/UIKit/UIPresentationController.h"

#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIViewController.h"

namespace {
// How far a sheet leaves the presenter visible above it.
constexpr CGFloat kSheetTopGap = 48;
}

UIPresentationController::UIPresentationController(const std::shared_ptr<UIViewController>& presented,
                                                   const std::shared_ptr<UIViewController>& presenting)
    : presented_(presented), presenting_(presenting) {}

std::shared_ptr<UIView> UIPresentationController::presentedView() const {
    auto presented = presentedViewController();
    return presented ? presented->view() : nullptr;
}

UITraitCollection UIPresentationController::traitCollection() const {
    if (auto presenting = presentingViewController()) return presenting->traitCollection();
    return UITraitCollection{};
}

CGSize UIPresentationController::sizeForChildContentContainer(const std::shared_ptr<UIViewController>&,
                                                              CGSize parentSize) {
    return parentSize;
}

CGRect UIPresentationController::frameOfPresentedViewInContainerView() {
    auto container = containerView();
    if (!container) return CGRect::zero();
    CGRect bounds = container->bounds();
    switch (style_) {
        case UIModalPresentationStyle::pageSheet:
        case UIModalPresentationStyle::formSheet:
        case UIModalPresentationStyle::popover:
        case UIModalPresentationStyle::automatic:
            // In a container 800 points high a sheet gets y = 48 and height 752, down to the
            // bottom edge.
            return CGRect{0, kSheetTopGap, bounds.size.width, bounds.size.height - kSheetTopGap};
        default:
            return CGRect{CGPoint{0, 0}, bounds.size};
    }
}

bool UIPresentationController::shouldRemovePresentersView() const {
    // Under a sheet the presenter shows in the top gap, so its view has to stay in the window.
    return style_ == UIModalPresentationStyle::fullScreen || style_ == UIModalPresentationStyle::currentContext;
}
