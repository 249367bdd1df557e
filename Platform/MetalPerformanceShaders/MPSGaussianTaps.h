#pragma once
// Weights of the blur's filters: a sampled Gaussian and the tent that shrinks a picture, as
// fractions and as the 16-bit weights the fixed-point passes apply.

#include <cstdint>
#include <vector>

namespace mps {

// A symmetric filter: centre weight, then the weight shared by the taps at distance 1, 2, ...
struct SymmetricTaps {
    std::vector<double> weights;

    int radius() const { return static_cast<int>(weights.size()) - 1; }
    double variance() const;
    // The centre's weight and each pair's summed weight in 1/65536, totalling 65536 (the centre
    // capped below it): a pair is applied to the mean of its two taps.
    std::vector<std::uint16_t> fixedPoint() const;
};

// Gaussian of sigma over radius ceil(3.5 sigma), normalised.
SymmetricTaps gaussianTaps(double sigma);

}  // namespace mps
