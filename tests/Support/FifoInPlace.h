#pragma once
// A FIFO where a file should be, for tests that a reader refuses it instead of waiting for a
// writer that never comes. The reader runs on a thread; should it still wait after a generous
// bound (a correctness bound, not a speed goal), the test opens the FIFO for writing once, which
// lets the reader go, so that the test fails rather than hangs.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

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

// The same bound for readers the test cannot run on a thread of its own (a worker the main loop
// waits for, the main thread itself): once it has passed, the FIFO is opened for writing now and
// then until the watchdog goes, which lets every waiting reader go. fired() tells whether it had to.
class Watchdog {
public:
    explicit Watchdog(std::string fifo) : fifo_(std::move(fifo)), thread_([this] { watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    bool fired() const { return fired_; }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; })) return;
        fired_ = true;
        while (!wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; })) {
            const int writer = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) ::close(writer);
        }
    }

    std::string fifo_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

}  // namespace FifoInPlace
