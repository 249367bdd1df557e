// Built for 256-bit vectors (see CMakeLists.txt); called only where the processor has them.

#include "Platform/Metal/MTLBlendWide.h"

#include "Platform/Metal/MTLBlendLanes.h"

#include <atomic>

namespace {
std::atomic<bool> enabled{true};
}  // namespace

bool MTLBlendWide::available() {
#if defined(__x86_64__) || defined(__i386__)
    // The processor is asked once, because a function-local static keeps the answer from the first
    // call; the enabled switch is read anew each time.
    static const bool has = __builtin_cpu_supports("avx2");
#else
    constexpr bool has = false;
#endif
    return has && enabled;
}

void MTLBlendWide::setEnabled(bool on) { enabled = on; }

int MTLBlendWide::weightedOver(std::uint8_t* row, int count, const simd_float4& color, const float* weights,
                               bool bgra) {
    int i = 0;
    // With count 20 the loop runs at 0 and 8 and returns 16, leaving 4 pixels; a count below 8
    // returns 0.
    for (; i + 8 <= count; i += 8) {
        if (bgra)
            BlendLanes<8>::weightedOver<true>(row + i * 4, color.x, color.y, color.z, color.w, weights + i);
        else
            BlendLanes<8>::weightedOver<false>(row + i * 4, color.x, color.y, color.z, color.w, weights + i);
    }
    return i;
}
