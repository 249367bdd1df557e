#pragma once
// One of the portrait editor's gradients: two named colours of the bundle, running
// diagonally from the start colour at the top left to the finish colour at the bottom right.

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/UIKit/UIColor.h"

#include <memory>
#include <optional>
#include <string>

class CAGradientLayer;

class PortraitColorModel {
public:
    // Entry n uses "finishColor_n" and "startColor_n".
    explicit PortraitColorModel(int number);

    std::optional<std::string> firstColorName;
    std::optional<std::string> secondColorName;
    bool isSelected = false;

    UIColorRef getSecondColor() const;
    UIColorRef getFirstColor() const;
    // A new layer each call; without both colours it has none and draws nothing.
    std::shared_ptr<CAGradientLayer> getGradientLayer(const std::optional<CGRect>& frame = std::nullopt) const;
};
