/*
 * Looks the colours up by name on each call and builds the gradient from the pair. The layer's
 * colour list takes the second colour before the first, so "startColor_n" opens the gradient and
 * "finishColor_n" ends it.
 */
#include "Src/Portrait/PortraitColorModel.h"

#include "Platform/QuartzCore/CAGradientLayer.h"

PortraitColorModel::PortraitColorModel(int number)
    : firstColorName("finishColor_" + std::to_string(number)), secondColorName("startColor_" + std::to_string(number)) {}

UIColorRef PortraitColorModel::getSecondColor() const {
    return secondColorName ? UIColor::named(*secondColorName) : nullptr;
}

UIColorRef PortraitColorModel::getFirstColor() const { return firstColorName ? UIColor::named(*firstColorName) : nullptr; }

std::shared_ptr<CAGradientLayer> PortraitColorModel::getGradientLayer(const std::optional<CGRect>& frame) const {
    auto layer = CAGradientLayer::layer();
    // Without a frame the layer keeps the one it was created with, and the caller has to size it.
    if (frame) layer->setFrame(*frame);
    layer->startPoint = {0, 0};
    layer->endPoint = {1, 1};
    auto second = getSecondColor();
    auto first = getFirstColor();
    if (second && first) layer->colors = {second->cgColor(), first->cgColor()};
    return layer;
}
