#pragma once
// mixByMaskRow eight pixels at a time with AVX2, in a file of its own compiled for AVX2 (x86-64
// only) and called only when the processor has it.

#include <cstdint>

namespace shader {

#if defined(__x86_64__)
// Outside the AVX2 file: asking must not run AVX2 code.
bool compositeRowsWideAvailable();
// Pixels [0, count) (count a multiple of 8) of mixByMaskRow.
void mixByMaskRowWide(const std::uint8_t* photo, const std::uint8_t* blurred, const std::uint8_t* mask,
                      std::uint8_t* out, int count);
#else
inline bool compositeRowsWideAvailable() { return false; }
inline void mixByMaskRowWide(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, std::uint8_t*, int) {}
#endif

}  // namespace shader
