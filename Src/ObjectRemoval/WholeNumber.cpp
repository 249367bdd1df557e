#include "Src/ObjectRemoval/WholeNumber.h"

#include "Platform/Foundation/Log.h"

#include <cmath>

std::int64_t truncatedWholeNumber(double value) {
    // 2^63 is exactly representable; anything at or beyond it overflows the conversion.
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(value) || value >= kLimit || value < -kLimit)
        fatalError("Number out of range for a whole-number text");
    return static_cast<std::int64_t>(value);
}
