#pragma once
// A layer filled with an axial gradient between two points in unit coordinates of
// its bounds (top centre to bottom centre by default).

#include <vector>

#include "Platform/QuartzCore/CALayer.h"

class CAGradientLayer : public CALayer {
public:
    static std::shared_ptr<CAGradientLayer> layer() { return std::make_shared<CAGradientLayer>(); }

    std::vector<CGColor> colors;
    // Empty: evenly spread. Otherwise one location per colour.
    std::vector<CGFloat> locations;
    CGPoint startPoint{0.5, 0};
    CGPoint endPoint{0.5, 1};

    void draw(const std::shared_ptr<CGContext>& context) override;
};
