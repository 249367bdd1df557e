/*
 * Shows selection as a border and download progress as a coloured sublayer. Waking from the nib
 * creates the sublayer with an empty frame, startProgress brings it to zero width, setProgress
 * widens it, and both ways of ending clear its colour and frame. Selection touches only the
 * border, so it can change during a download.
 */
#include "Src/ObjectRemoval/ModelPanelBtn.h"

#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/UIColor.h"

#include <algorithm>

namespace {

CALayerColor namedColor(const char* name) {
    auto color = UIColor::named(name);
    if (!color) return std::nullopt;
    return color->cgColor();
}

}  // namespace

void ModelPanelBtn::awakeFromNib() {
    UIButton::awakeFromNib();
    layer()->setBorderColor(namedColor("finishColor_7"));
    setBackgroundColor(UIColor::named("ModeBtnBG"));
    layer()->setCornerRadius(bounds().size.height / 2);
    progressLayer = CALayer::layer();
    progressLayer->setBackgroundColor(namedColor("progressColor"));
    layer()->addSublayer(progressLayer);
    // Clips the square-cornered bar to the button's rounded ends.
    layer()->setMasksToBounds(true);
    progressLayer->setFrame(CGRect{});
    layer()->setBorderWidth(0);
}

void ModelPanelBtn::markSelected() { layer()->setBorderWidth(1); }

void ModelPanelBtn::markUnselected() { layer()->setBorderWidth(0); }

void ModelPanelBtn::startProgress() {
    if (!progressLayer) return;
    progressLayer->setBackgroundColor(namedColor("progressColor"));
    progressLayer->setFrame(CGRect{});
    const CGRect area = bounds();
    progressLayer->setFrame(CGRect{area.origin, {0, area.size.height}});
}

void ModelPanelBtn::setProgress(double fraction) {
    if (!progressLayer) return;
    progressLayer->setBackgroundColor(namedColor("progressColor"));
    const CGRect area = bounds();
    const double width = area.size.width;
    // For a width of 200, fractions 0, 0.5 and 1 give 20, 110 and 200.
    const double target = 0.1 * width + (width - 0.1 * width) * fraction;
    // Comparing with the bar's present width keeps a smaller fraction from moving it back; hiding
    // or starting resets that width.
    const double newWidth = std::min(width, std::max(progressLayer->frame().size.width, target));
    auto bar = progressLayer;
    UIView::animate(0.1, [bar, area, newWidth] { bar->setFrame(CGRect{area.origin, {newWidth, area.size.height}}); });
}

void ModelPanelBtn::finishProgress() { hideProgress(); }

void ModelPanelBtn::clearProgress() { hideProgress(); }

void ModelPanelBtn::hideProgress() {
    if (!progressLayer) return;
    progressLayer->setBackgroundColor(UIColor::clear()->cgColor());
    progressLayer->setFrame(CGRect{});
}
