#pragma once
// The row steps of the fused guided upsampling. They are written once (GuidedRows.inl) and built
// twice: for any x86-64 processor, and for processors with AVX2, which take eight pixels per
// instruction where the other takes four. Both give the same bytes. Internal to the Vision stand-in.

#include <cstdint>

struct GuidedRows {
    // Grey of OpenCV's area reduction by two (rounded mean of four samples) of two RGBA rows.
    void (*halvedGrey)(const std::uint8_t* top, const std::uint8_t* bottom, int width, std::uint8_t* out);
    // Grey of an RGBA row, as cv::cvtColor makes it.
    void (*grey)(const std::uint8_t* rgba, int width, std::uint8_t* out);
    // Rough mask row between two rows of the probability enlarged across, in fixed point.
    void (*roughRow)(const float* upper, const float* lower, float lowerWeight, int width, int one, std::uint16_t* out);
    // Column sums of guide, guide², rough and guide · rough move down: row `in` enters, `out`
    // leaves (null: nothing leaves).
    void (*moveColumnSums)(const std::uint8_t* guideIn, const std::uint16_t* roughIn, const std::uint8_t* guideOut,
                           const std::uint16_t* roughOut, int count, std::int32_t* sums[4]);
    // The line a · I + b that fits the rough mask best in each window of (2 radius + 1)² samples,
    // from column sums padded by radius on both sides; windows: six scratch rows of the padded width.
    void (*fitLines)(std::int32_t* const sums[4], int width, int radius, float toMean, float toMeanRough, float eps,
                     std::int32_t* windows[6], float* a, float* b);
    // Column sums of a and b move down: `in` enters, `out` leaves (null: nothing leaves).
    void (*moveLineSums)(const float* aIn, const float* bIn, const float* aOut, const float* bOut, int count,
                         float* sumA, float* sumB);
    // Mask bytes: the mean line of each window applied to the guide; scratch: four rows of the
    // padded width.
    void (*applyLines)(const float* sumA, const float* sumB, const std::uint8_t* guide, int width, int radius,
                       float toMean, float* scratch[4], std::uint8_t* mask);
    // A mask row enlarged to twice its width, in sixteenths before the step down (OpenCV's
    // linear weights, 3/4 and 1/4).
    void (*doubledAcross)(const std::uint8_t* row, int width, std::uint16_t* out);
    // Output row from two rows of doubledAcross, weighing upper by (4 - lowerQuarters) / 4.
    void (*doubledDown)(const std::uint16_t* upper, const std::uint16_t* lower, int lowerQuarters, int count,
                        std::uint8_t* out);
};

namespace GuidedRowsPortable {
extern const GuidedRows rows;
}

namespace GuidedRowsWide {
// Outside the AVX2 file: asking must not run AVX2 code. False off x86-64, where the wide build
// is the portable one again.
bool available();
extern const GuidedRows rows;
}  // namespace GuidedRowsWide
