#pragma once
// A closed screen frees pictures of many megabytes. The allocator keeps freed pages for reuse
// (the model interpreter raises its trim threshold for speed), so the process would stay at its
// high-water mark after every editor it closed: give the pages back once the screen is gone.

namespace FreedMemory {

// Returns freed heap pages to the system on the next main run-loop turn; several calls in one
// turn release once.
void releaseSoon();

}  // namespace FreedMemory
