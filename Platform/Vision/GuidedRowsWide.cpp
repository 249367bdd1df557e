#include "Platform/Vision/GuidedRows.h"

// Built with AVX2 on x86-64 (see CMakeLists.txt) and called only where GuidedRowsWide::available().
namespace GuidedRowsWide {
#include "Platform/Vision/GuidedRows.inl"
}  // namespace GuidedRowsWide
