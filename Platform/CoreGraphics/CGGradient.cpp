/*
 * Builds a colour ramp and samples it by linear interpolation between neighbouring stops. create()
 * makes sure there is at least one colour and one location for each, which colorAt() relies on
 * when it indexes both vectors together.
 */
#include "Platform/CoreGraphics/CGGradient.h"

#include <algorithm>

CGGradient::CGGradient(std::vector<CGColor> colors, std::vector<CGFloat> locations)
    : colors_(std::move(colors)), locations_(std::move(locations)) {}

std::shared_ptr<CGGradient> CGGradient::create(const std::vector<CGColor>& colors,
                                               const std::vector<CGFloat>& locations) {
    if (colors.empty() || (!locations.empty() && locations.size() != colors.size())) return nullptr;
    std::vector<CGFloat> locs = locations;
    if (locs.empty()) {
        // Three colours land at 0, 0.5 and 1. A single colour is set apart to avoid dividing by
        // zero.
        for (std::size_t i = 0; i < colors.size(); ++i)
            locs.push_back(colors.size() == 1 ? 0 : static_cast<CGFloat>(i) / (colors.size() - 1));
    }
    return std::make_shared<CGGradient>(colors, std::move(locs));
}

CGColor CGGradient::colorAt(CGFloat t) const {
    if (t <= locations_.front()) return colors_.front();
    if (t >= locations_.back()) return colors_.back();
    // Expects ascending locations; create() checks only their count. With stops 0, 0.5, 1 and t =
    // 0.75, i ends at 2 and f is 0.5. Two stops at one location make a hard edge.
    std::size_t i = 1;
    while (i < locations_.size() && locations_[i] < t) ++i;
    const CGFloat span = locations_[i] - locations_[i - 1];
    const CGFloat f = span > 0 ? (t - locations_[i - 1]) / span : 1;
    const CGColor& c0 = colors_[i - 1];
    const CGColor& c1 = colors_[i];
    // Straight (unpremultiplied) interpolation, as the platform's gradients do.
    auto mix = [f](CGFloat x0, CGFloat x1) { return x0 + (x1 - x0) * f; };
    return {mix(c0.red, c1.red), mix(c0.green, c1.green), mix(c0.blue, c1.blue), mix(c0.alpha, c1.alpha)};
}
