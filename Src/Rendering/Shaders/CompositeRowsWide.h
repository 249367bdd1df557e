#pragma once
// mixByMaskRow and fadeAndScreenRow eight pixels at a time with AVX2, in a file of its own compiled
// for AVX2 (x86-64 only) and called only when the processor has it.

#include <cstdint>

namespace shader {

#if defined(__x86_64__)
// Outside the AVX2 file: asking must not run AVX2 code.
bool compositeRowsWideAvailable();
// Pixels [0, count) (count a multiple of 8) of mixByMaskRow.
void mixByMaskRowWide(const std::uint8_t* photo, const std::uint8_t* blurred, const std::uint8_t* mask,
                      std::uint8_t* out, int count);
// Pixels [0, count) (count a multiple of 8), as fadeAndScreenRow gives them, up to the first eight
// whose person alphas are not all 0 or all 255; returns how many were done.
int fadeAndScreenRowWide(const std::uint8_t* person, const std::uint8_t* placed, std::uint8_t* canvas,
                         std::uint8_t* screen, int count, float opacity);
#else
inline bool compositeRowsWideAvailable() { return false; }
inline void mixByMaskRowWide(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, std::uint8_t*, int) {}
inline int fadeAndScreenRowWide(const std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::uint8_t*, int, float) {
    return 0;
}
#endif

}  // namespace shader
