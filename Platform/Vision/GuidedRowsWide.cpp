#include "Platform/Vision/GuidedRows.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

// Built with AVX2 on x86-64 (see CMakeLists.txt) and called only where GuidedRowsWide::available().
namespace GuidedRowsWide {
#include "Platform/Vision/GuidedRows.inl"
}  // namespace GuidedRowsWide
