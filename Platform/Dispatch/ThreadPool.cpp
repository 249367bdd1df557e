/*
 * Runs submitted blocks on detached threads that share one queue and one set of counters under one
 * mutex. submit() and BlockingScope change that state under the lock, ask needsWorkerLocked()
 * whether another thread is due, and start it once the lock is free. A worker takes the oldest
 * block and runs it unlocked, so the block may itself submit more work or open a BlockingScope.
 */
#include "Platform/Dispatch/ThreadPool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

constexpr unsigned kMaxWorkers = 64;
constexpr std::chrono::seconds kRetireAfter{5};

struct Pool {
    std::mutex mutex;
    std::condition_variable available;
    std::deque<std::function<void()>> blocks;
    unsigned workers = 0;
    unsigned idle = 0;
    unsigned blocked = 0;
    const unsigned baseWorkers = std::max(2u, std::thread::hardware_concurrency());

    void work() {
        for (;;) {
            std::function<void()> block;
            {
                std::unique_lock<std::mutex> lock(mutex);
                ++idle;
                // Workers added while others waited retire once they have been idle a while.
                while (blocks.empty()) {
                    // The queue is checked again after a timeout because a block may have arrived
                    // just as the wait ran out.
                    if (available.wait_for(lock, kRetireAfter) == std::cv_status::timeout && blocks.empty() &&
                        workers > baseWorkers) {
                        --idle;
                        --workers;
                        return;
                    }
                }
                --idle;
                block = std::move(blocks.front());
                blocks.pop_front();
            }
            block();
        }
    }

    // Called under the lock; true when a new worker should be started.
    bool needsWorkerLocked() {
        // Each blocked caller raises the limit by one: 8 base workers and 3 blocked callers allow
        // 11, up to kMaxWorkers.
        unsigned limit = std::min(kMaxWorkers, baseWorkers + blocked);
        if (idle >= blocks.size() || workers >= limit) return false;
        // Counted before the thread exists, so that the next caller to take the lock cannot
        // overshoot the limit.
        ++workers;
        return true;
    }

    void startWorker() {
        std::thread([this] { work(); }).detach();
    }
};

Pool& pool() {
    // Never destroyed: workers live until the process ends.
    static Pool* shared = new Pool();
    return *shared;
}

}  // namespace

namespace ThreadPool {

void submit(std::function<void()> block) {
    Pool& p = pool();
    bool spawn;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.blocks.push_back(std::move(block));
        spawn = p.needsWorkerLocked();
    }
    if (spawn) p.startWorker();
    p.available.notify_one();
}

BlockingScope::BlockingScope() {
    Pool& p = pool();
    bool spawn;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        ++p.blocked;
        spawn = p.needsWorkerLocked();
    }
    if (spawn) p.startWorker();
}

BlockingScope::~BlockingScope() {
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    --p.blocked;
}

}  // namespace ThreadPool
