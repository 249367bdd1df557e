/*
 * Builds the portable row steps and tells whether the processor supports the wide ones.
 */
#include "Platform/Vision/GuidedRows.h"

namespace GuidedRowsPortable {
#include "Platform/Vision/GuidedRows.inl"
}  // namespace GuidedRowsPortable

bool GuidedRowsWide::available() {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}
