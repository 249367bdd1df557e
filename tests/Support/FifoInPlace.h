#pragma once
// A FIFO where a file should be, for tests that a reader refuses it instead of waiting for a
// writer that never comes. The reader runs on a thread; should it still wait after a generous
// bound (a correctness bound, not a speed goal), the test opens the FIFO for writing once, which
// lets the reader go, so that the test fails rather than hangs.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <string>

namespace FifoInPlace {

// Makes a FIFO at the path, replacing a file there; false when it cannot.
inline bool make(const std::string& path) {
    std::remove(path.c_str());
    return ::mkfifo(path.c_str(), 0600) == 0;
}

// What read(fifo) gives when it returns by itself; empty when it waited on the FIFO.
template <typename Read>
auto withoutAWriter(const std::string& fifo, Read read) -> std::optional<decltype(read())> {
    auto result = std::async(std::launch::async, read);
    if (result.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return result.get();
    // A waiting reader counts as one, so this opens at once and wakes it to an empty FIFO.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
    result.wait();
    return std::nullopt;
}

}  // namespace FifoInPlace
