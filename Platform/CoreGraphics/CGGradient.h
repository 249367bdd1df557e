#pragma once
// A colour ramp: colours at locations 0...1 (evenly spread when no locations are given).

#include <memory>
#include <vector>

#include "Platform/CoreGraphics/CGColor.h"

class CGGradient {
public:
    // nullptr without colours or when the locations do not match the colours.
    static std::shared_ptr<CGGradient> create(const std::vector<CGColor>& colors,
                                              const std::vector<CGFloat>& locations = {});

    const std::vector<CGColor>& colors() const { return colors_; }
    const std::vector<CGFloat>& locations() const { return locations_; }
    // The colour at t, clamped to the ends (not premultiplied).
    CGColor colorAt(CGFloat t) const;

    CGGradient(std::vector<CGColor> colors, std::vector<CGFloat> locations);

private:
    std::vector<CGColor> colors_;
    std::vector<CGFloat> locations_;
};

using CGGradientRef = std::shared_ptr<CGGradient>;

enum CGGradientDrawingOptions : unsigned {
    kCGGradientDrawsBeforeStartLocation = 1,
    kCGGradientDrawsAfterEndLocation = 2,
};
