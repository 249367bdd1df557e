/*
 * Builds normalised Gaussian weights, measures the spread of a filter and converts its weights to
 * the 16-bit form of the fixed-point passes.
 */
#include "Platform/MetalPerformanceShaders/MPSGaussianTaps.h"

#include <algorithm>
#include <cmath>

namespace mps {

namespace {
// Taps beyond 3.5 sigma hold under 0.05 % of the weight: a tenth of a level at most.
constexpr double kReach = 3.5;
}  // namespace

// Dividing by the sum lets weights that are not normalised work too: {2, 1} gives 2 / 4 = 0.5.
double SymmetricTaps::variance() const {
    double sum = weights[0], moment = 0;
    for (int j = 1; j <= radius(); ++j) {
        sum += 2 * weights[j];
        moment += 2 * weights[j] * j * j;
    }
    return moment / sum;
}

std::vector<std::uint16_t> SymmetricTaps::fixedPoint() const {
    std::vector<std::uint16_t> fixed(weights.size());
    long pairs = 0;
    for (int j = 1; j <= radius(); ++j) {
        fixed[j] = static_cast<std::uint16_t>(std::lround(2 * weights[j] * 65536));
        pairs += fixed[j];
    }
    // The centre takes whatever rounding the pairs leaves, so flat areas keep their level; a full
    // 65536 would not fit in 16 bits.
    fixed[0] = static_cast<std::uint16_t>(std::clamp(65536L - pairs, 0L, 65535L));
    return fixed;
}

// Sigma 1 gives radius 4. Sigma must be above 0, since 0 / 0 would make the centre weight NaN.
SymmetricTaps gaussianTaps(double sigma) {
    const int radius = std::max(1, static_cast<int>(std::ceil(kReach * sigma)));
    SymmetricTaps taps;
    double sum = 0;
    for (int j = 0; j <= radius; ++j) {
        taps.weights.push_back(std::exp(-0.5 * j * j / (sigma * sigma)));
        sum += (j == 0 ? 1 : 2) * taps.weights.back();
    }
    for (double& w : taps.weights) w /= sum;
    return taps;
}

}  // namespace mps
