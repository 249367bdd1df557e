#pragma once
// A module of the program's own that loads after the window shows, on a thread of its own: what
// only the model runs and the video player need (LibTorch, OpenMP, OpenCV's video module and the
// hundreds of libraries they bring), so that the window does not wait for them. The executable
// reaches the module's functions through stubs made at build time (cmake/DeferredCalls.cmake):
// each stub jumps through a slot, and until the module is loaded a slot leads to
// brellumDeferredResolve, which waits for it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace DeferredModule {

// The stubs' table (one slot per function, the function's symbol, their count) and the module
// they were made for: its size and SHA-256 digest, written into the executable when both were
// linked (cmake/ModuleDigest.cmake).
struct Stubs {
    void** slots;
    const char* const* names;
    std::size_t count;
    const char* digest;
    std::uint64_t size;
};

// Checks that the module at `path` is whole and from this build, opens it on a new thread, finds
// every stub's function, lets waiting calls go on, then runs `loaded` on that thread. A module
// that is damaged, foreign, cannot be opened or lacks a function stops the program with a
// message, as the program cannot work without it.
void loadInBackground(const std::string& path, const Stubs& stubs, std::function<void()> loaded);

// For the program's end, once its main loop has returned; every call of exit makes it first, so
// that losing the display, an X error or a library's exit end as a quit does. While the loading
// thread is still at work (inside the dynamic loader, or running `loaded`), ends the process at
// once with `status`: the static destructors that exit runs would be pulled from under it.
// Otherwise returns, and the loading thread stays silent from then on.
void settleBeforeExit(int status);

// Stops the program with `problem` on standard error and status 1, for the loading thread and
// what it runs; once the program has begun to end, says nothing and waits for the end instead.
[[noreturn]] void stop(const std::string& problem);

}  // namespace DeferredModule

// Where a stub's slot leads until the module is loaded: the module's function for the stub.
// A call from the main thread that has to wait is reported on standard error, since the window
// freezes meanwhile.
extern "C" void* brellumDeferredResolve(std::size_t index) noexcept;
