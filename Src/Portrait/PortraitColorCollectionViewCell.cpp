/*
 * Draws a swatch from two stacked round views, moving the gradient between them: the inner one
 * carries it in the chosen look, the outer one otherwise. awakeFromNib shapes the views once, and
 * configureCell rebuilds the gradient on each call.
 */
#include "Src/Portrait/PortraitColorCollectionViewCell.h"

#include "Platform/QuartzCore/CAGradientLayer.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UINib.h"
#include "Src/Extensions/UIViewExtensions.h"
#include "Src/Portrait/PortraitColorModel.h"
#include "Src/Shell/Outlet.h"

namespace {

constexpr const char* kOwner = "PortraitColorCollectionViewCell";
constexpr CGFloat kSide = 30;
constexpr CGFloat kInnerSide = 22;

std::vector<std::shared_ptr<UIView>> makeCell(UIResponder*) {
    auto cell = std::make_shared<PortraitColorCollectionViewCell>(CGRect{{0, 0}, {kSide, kSide}});
    auto outer = std::make_shared<UIView>(CGRect{{0, 0}, {kSide, kSide}});
    // (30 - 22) / 2 = 4, which leaves a ring 4 wide on every side.
    const CGFloat inset = (kSide - kInnerSide) / 2;
    auto inner = std::make_shared<UIView>(CGRect{{inset, inset}, {kInnerSide, kInnerSide}});
    // The outlets are weak, so the content view is what keeps both views alive. The inner view is
    // added second to lie on top.
    cell->contentView()->addSubview(outer);
    cell->contentView()->addSubview(inner);
    cell->outerLayerView = outer;
    cell->innerLayerView = inner;
    return {cell};
}

const bool registered = (UINib::registerNib("PortraitColorCollectionViewCell", makeCell), true);

void removeSublayers(CALayer& layer) {
    // Iterates over its own copy, because each removal changes the layer's list.
    const auto sublayers = layer.sublayers();
    for (const auto& sublayer : sublayers) sublayer->removeFromSuperlayer();
}

}  // namespace

void PortraitColorCollectionViewCell::awakeFromNib() {
    UICollectionViewCell::awakeFromNib();
    setupLayerViews();
}

void PortraitColorCollectionViewCell::setupLayerViews() {
    auto outer = requireOutlet(outerLayerView, kOwner, "outerLayerView");
    auto inner = requireOutlet(innerLayerView, kOwner, "innerLayerView");
    // Half the height turns a square into a disc: radius 15 for the outer view and 11 for the
    // inner.
    roundCorners(*outer, outer->frame().size.height / 2);
    roundCorners(*inner, inner->frame().size.height / 2);
    inner->layer()->setBorderWidth(1.5);
    inner->layer()->setBorderColor(UIColor::black()->cgColor());
}

void PortraitColorCollectionViewCell::configureCell(const PortraitColorModel& model) {
    auto outer = requireOutlet(outerLayerView, kOwner, "outerLayerView");
    auto inner = requireOutlet(innerLayerView, kOwner, "innerLayerView");
    // Both layers are emptied first, since a reused cell may hold a gradient in either one and
    // they would pile up.
    removeSublayers(*inner->layer());
    removeSublayers(*outer->layer());
    // In none mode a chosen model takes the other branch and looks like the rest, though its flag
    // stays set.
    if (model.isSelected && !selectedCell) {
        inner->layer()->insertSublayer(model.getGradientLayer(inner->bounds()), 0);
        outer->setBackgroundColor(UIColor::white());
        inner->setHidden(false);
    } else {
        outer->layer()->insertSublayer(model.getGradientLayer(outer->bounds()), 0);
        inner->setHidden(true);
    }
}
