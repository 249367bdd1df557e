#pragma once
// The editor's percentage texts: a value truncated toward zero, as decimal digits. A value
// that is not finite or does not fit 64 bits is a broken invariant.

#include <cstdint>
#include <string>

std::int64_t truncatedWholeNumber(double value);
inline std::string wholeNumberText(double value) { return std::to_string(truncatedWholeNumber(value)); }
