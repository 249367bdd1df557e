#pragma once
// The row pool: splits [begin, end) into chunks run on worker threads sized to the machine.

#include <functional>

namespace MTLParallel {
// Runs body(chunkBegin, chunkEnd) over [begin, end); small ranges or nested calls run inline.
void forRows(int begin, int end, int minRowsPerChunk, const std::function<void(int, int)>& body);
// Threads that work on a pass (workers plus the caller).
int concurrency();
}  // namespace MTLParallel
