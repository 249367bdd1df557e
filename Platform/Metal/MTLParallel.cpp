#include "Platform/Metal/MTLParallel.h"

#include "Platform/Dispatch/DispatchQueue.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include <opencv2/core/parallel/parallel_backend.hpp>

namespace {

thread_local bool onPoolThread = false;

using Clock = std::chrono::steady_clock;

// A pass's jobs come back to back (a move's stamps, cut-out, view and present): a worker that has
// just finished watches for the next one this long before it sleeps, since waking a sleeping thread
// costs tens of microseconds, as long as a small job takes.
constexpr auto kWatch = std::chrono::microseconds(60);

void futexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void futexWakeAll(std::atomic<std::uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Until word differs from value, watching it for the given time, then sleeping on it.
void awaitChange(std::atomic<std::uint32_t>& word, std::uint32_t value, Clock::duration watch) {
    const auto until = Clock::now() + watch;
    for (int i = 0; word.load(std::memory_order_acquire) == value; ++i) {
        if (i % 64 != 63) {
            relax();
        } else if (Clock::now() >= until) {
            while (word.load(std::memory_order_acquire) == value) futexWait(word, value);
            return;
        }
    }
}

// Persistent workers; one job at a time, the submitting thread works on it too. Workers take a seat
// in a job without a lock, so they join as fast as they wake; the state word packs the job's
// generation, the seats left and the workers inside.
class RowPool {
public:
    RowPool() {
        const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 1; i < hardware; ++i) workers_.emplace_back([this] { workerLoop(); });
        for (auto& worker : workers_) worker.detach();
    }

    int concurrency() const { return static_cast<int>(workers_.size()) + 1; }

    // False, without running anything, while another thread's job holds the workers.
    bool tryRun(int begin, int end, int chunk, const std::function<void(int, int)>& body) {
        std::unique_lock<std::mutex> submit(submitLock_, std::try_to_lock);
        if (!submit.owns_lock()) return false;
        // Background work leaves one core to the main thread, which draws the window meanwhile.
        const int workers = static_cast<int>(workers_.size());
        const std::uint64_t seats = isMainThread() || workers < 2 ? workers : workers - 1;
        // No worker is inside a job now: the last one closed with none inside.
        body_ = &body;
        end_ = end;
        chunk_ = chunk;
        next_.store(begin, std::memory_order_relaxed);
        const std::uint32_t generation = generation_.load(std::memory_order_relaxed) + 1;
        state_.store(pack(generation, seats, 0), std::memory_order_release);
        generation_.store(generation, std::memory_order_release);
        futexWakeAll(generation_);
        onPoolThread = true;
        work(body);
        onPoolThread = false;
        // No more seats; workers still inside keep using the job, so wait for them to leave.
        std::uint64_t state = state_.load(std::memory_order_acquire);
        while (!state_.compare_exchange_weak(state, pack(generation, 0, inside(state)), std::memory_order_acq_rel)) {}
        for (;;) {
            const std::uint32_t left = left_.load(std::memory_order_acquire);
            if (inside(state_.load(std::memory_order_acquire)) == 0) break;
            awaitChange(left_, left, kWatch);
        }
        return true;
    }

private:
    static std::uint64_t pack(std::uint32_t generation, std::uint64_t seats, std::uint64_t inside) {
        return std::uint64_t(generation) << 32 | seats << 16 | inside;
    }
    static std::uint32_t generationOf(std::uint64_t state) { return std::uint32_t(state >> 32); }
    static std::uint64_t seatsOf(std::uint64_t state) { return state >> 16 & 0xFFFF; }
    static std::uint64_t inside(std::uint64_t state) { return state & 0xFFFF; }

    void work(const std::function<void(int, int)>& body) {
        for (;;) {
            const int start = next_.fetch_add(chunk_, std::memory_order_relaxed);
            if (start >= end_) return;
            body(start, std::min(end_, start + chunk_));
        }
    }

    // A seat in the job of that generation, if it still has one.
    bool takeSeat(std::uint32_t generation) {
        std::uint64_t state = state_.load(std::memory_order_acquire);
        for (;;) {
            if (generationOf(state) != generation || seatsOf(state) == 0) return false;
            const std::uint64_t taken = pack(generation, seatsOf(state) - 1, inside(state) + 1);
            if (state_.compare_exchange_weak(state, taken, std::memory_order_acq_rel)) return true;
        }
    }

    void leaveSeat() {
        const std::uint64_t state = state_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (inside(state) != 0 || seatsOf(state) != 0) return;
        // The last one out of a closed job tells the submitter.
        left_.fetch_add(1, std::memory_order_release);
        futexWakeAll(left_);
    }

    void workerLoop() {
        onPoolThread = true;
        std::uint32_t seen = 0;
        for (;;) {
            awaitChange(generation_, seen, kWatch);
            seen = generation_.load(std::memory_order_acquire);
            if (!takeSeat(seen)) continue;
            work(*body_);
            leaveSeat();
        }
    }

    std::vector<std::thread> workers_;
    std::mutex submitLock_;
    // The job, written before its generation is published and kept until its last worker leaves.
    const std::function<void(int, int)>* body_ = nullptr;
    int end_ = 0, chunk_ = 1;
    std::atomic<int> next_{0};
    std::atomic<std::uint64_t> state_{0};
    std::atomic<std::uint32_t> generation_{0};  // what sleeping workers wait on
    std::atomic<std::uint32_t> left_{0};        // what the submitter waits on
};

RowPool& pool() {
    static RowPool* instance = new RowPool();  // lives for the process; workers never stop
    return *instance;
}

// OpenCV's parallel loops run on the row pool too: one set of workers for the machine, and
// idle ones sleep after a brief watch instead of spinning and yielding as its default back end does.
class RowPoolForOpenCV : public cv::parallel::ParallelForAPI {
public:
    void parallel_for(int tasks, FN_parallel_for_body_cb_t body, void* data) override {
        MTLParallel::forRows(0, tasks, 1, [body, data](int begin, int end) { body(begin, end, data); });
    }
    int getThreadNum() const override { return 0; }
    int getNumThreads() const override { return MTLParallel::concurrency(); }
    int setNumThreads(int) override { return MTLParallel::concurrency(); }
    const char* getName() const override { return "brellum-rows"; }
};

// Before main, while the process has one thread, as OpenCV asks.
const bool openCVOnRowPool = (cv::parallel::setParallelForBackend(std::make_shared<RowPoolForOpenCV>(), false), true);

}  // namespace

int MTLParallel::concurrency() { return pool().concurrency(); }

void MTLParallel::forRows(int begin, int end, int minRowsPerChunk, const std::function<void(int, int)>& body) {
    if (end <= begin) return;
    const int rows = end - begin;
    minRowsPerChunk = std::max(1, minRowsPerChunk);
    if (onPoolThread || rows <= minRowsPerChunk) {
        body(begin, end);
        return;
    }
    auto& rowPool = pool();
    // About four chunks per thread balances uneven rows without much scheduling.
    const int chunk = std::max(minRowsPerChunk, rows / (rowPool.concurrency() * 12));
    if (chunk >= rows) {
        body(begin, end);
        return;
    }
    // Waiting for another thread's job (a removal's filters, while the window draws a frame)
    // would cost the caller more than doing its own rows alone.
    if (!rowPool.tryRun(begin, end, chunk, body)) body(begin, end);
}
