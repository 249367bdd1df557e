#pragma once
// A module of the program's own that loads after the window shows, on a thread of its own: what
// only the model runs and the video player need (LibTorch, OpenMP, OpenCV's video module and the
// hundreds of libraries they bring), so that the window does not wait for them. The executable
// reaches the module's functions through stubs made at build time (cmake/DeferredCalls.cmake):
// each stub jumps through a slot, and until the module is loaded a slot leads to
// brellumDeferredResolve, which waits for it.

#include <cstddef>
#include <functional>
#include <string>

namespace DeferredModule {

// The stubs' table: one slot per function, the function's symbol, their count.
struct Stubs {
    void** slots;
    const char* const* names;
    std::size_t count;
};

// Opens the module at `path` on a new thread, finds every stub's function, lets waiting calls
// go on, then runs `loaded` on that thread. A module that cannot be opened or lacks a function
// stops the program with a message, as the program cannot work without it.
void loadInBackground(const std::string& path, const Stubs& stubs, std::function<void()> loaded);

}  // namespace DeferredModule

// Where a stub's slot leads until the module is loaded: the module's function for the stub.
extern "C" void* brellumDeferredResolve(std::size_t index) noexcept;
