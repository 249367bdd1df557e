#include "Platform/Metal/MTLParallel.h"

#include "Platform/Dispatch/DispatchQueue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <opencv2/core/parallel/parallel_backend.hpp>

namespace {

thread_local bool onPoolThread = false;

// Persistent workers; one job at a time, the submitting thread works on it too.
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
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Background work leaves one core to the main thread, which draws the window meanwhile.
            const int workers = static_cast<int>(workers_.size());
            seats_ = isMainThread() || workers < 2 ? workers : workers - 1;
            joined_ = 0;
            body_ = &body;
            end_ = end;
            chunk_ = chunk;
            next_.store(begin);
            ++generation_;
        }
        wake_.notify_all();
        onPoolThread = true;
        work(&body);
        onPoolThread = false;
        std::unique_lock<std::mutex> guard(lock_);
        // Workers still inside the job keep using body_; wait for them to leave.
        body_ = nullptr;
        done_.wait(guard, [this] { return busy_ == 0; });
        return true;
    }

private:
    void work(const std::function<void(int, int)>* body) {
        for (;;) {
            const int start = next_.fetch_add(chunk_);
            if (start >= end_) return;
            (*body)(start, std::min(end_, start + chunk_));
        }
    }

    void workerLoop() {
        onPoolThread = true;
        std::uint64_t seen = 0;
        std::unique_lock<std::mutex> guard(lock_);
        for (;;) {
            wake_.wait(guard, [&] { return generation_ != seen && body_ != nullptr; });
            seen = generation_;
            if (joined_ == seats_) continue;
            ++joined_;
            ++busy_;
            const auto* body = body_;
            guard.unlock();
            work(body);
            guard.lock();
            if (--busy_ == 0) done_.notify_all();
        }
    }

    std::vector<std::thread> workers_;
    std::mutex submitLock_;
    std::mutex lock_;
    std::condition_variable wake_, done_;
    const std::function<void(int, int)>* body_ = nullptr;
    std::atomic<int> next_{0};
    int end_ = 0, chunk_ = 1, busy_ = 0;
    int seats_ = 0, joined_ = 0;  // workers the current job may take, and those that took one
    std::uint64_t generation_ = 0;
};

RowPool& pool() {
    static RowPool* instance = new RowPool();  // lives for the process; workers never stop
    return *instance;
}

// OpenCV's parallel loops run on the row pool too: one set of workers for the machine, and
// idle ones sleep on a condition instead of spinning and yielding as its default back end does.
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
    const int chunk = std::max(minRowsPerChunk, rows / (rowPool.concurrency() * 4));
    if (chunk >= rows) {
        body(begin, end);
        return;
    }
    // Waiting for another thread's job (a removal's filters, while the window draws a frame)
    // would cost the caller more than doing its own rows alone.
    if (!rowPool.tryRun(begin, end, chunk, body)) body(begin, end);
}
