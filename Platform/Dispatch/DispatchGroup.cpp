/*
 * Counts outstanding work under a mutex and releases waiters and stored notifications when the
 * count returns to zero. Entering raises the count and leaving lowers it; async does both around a
 * block. All of this lives in a shared state object, which submitted blocks hold as well.
 */
#include "Platform/Dispatch/DispatchGroup.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/ThreadPool.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

struct DispatchGroup::State {
    std::mutex mutex;
    std::condition_variable empty;
    long count = 0;
    std::vector<std::pair<std::shared_ptr<DispatchQueue>, Block>> notifications;

    // With two enters, the first leave takes the count from 2 to 1 and returns; the second reaches
    // 0 and releases everything.
    void leave() {
        std::vector<std::pair<std::shared_ptr<DispatchQueue>, Block>> ready;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (count == 0) {
                std::fprintf(stderr, "Fatal error: DispatchGroup::leave without a matching enter\n");
                std::abort();
            }
            if (--count > 0) return;
            // Emptying the list under the lock makes each notification fire once. Submission waits
            // until the lock is released, so a block that runs inline could use the group again
            // without deadlock.
            ready.swap(notifications);
        }
        empty.notify_all();
        for (auto& [queue, block] : ready) queue->async(std::move(block));
    }
};

DispatchGroup::DispatchGroup() : state_(std::make_shared<State>()) {}

DispatchGroup::~DispatchGroup() = default;

void DispatchGroup::enter() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    ++state_->count;
}

void DispatchGroup::leave() { state_->leave(); }

void DispatchGroup::notify(const std::shared_ptr<DispatchQueue>& queue, Block block) {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // Test and insertion share one lock, so the last leave cannot slip between them and strand
        // the block.
        if (state_->count > 0) {
            state_->notifications.emplace_back(queue, std::move(block));
            return;
        }
    }
    queue->async(std::move(block));
}

void DispatchGroup::async(const std::shared_ptr<DispatchQueue>& queue, Block block) {
    // Entered before submission, so a wait that follows directly already counts this block.
    enter();
    // The block holds the state, so the group may go away before it runs.
    auto state = state_;
    queue->async([state, block = std::move(block)] {
        block();
        state->leave();
    });
}

void DispatchGroup::wait() {
    ThreadPool::BlockingScope blocking;
    std::unique_lock<std::mutex> lock(state_->mutex);
    // The count is tested again after each wake-up, so a group re-entered in the meantime keeps
    // the caller waiting.
    state_->empty.wait(lock, [&] { return state_->count == 0; });
}

bool DispatchGroup::wait(double seconds) {
    ThreadPool::BlockingScope blocking;
    std::unique_lock<std::mutex> lock(state_->mutex);
    // Returns the final test of the count, so zero seconds simply polls.
    return state_->empty.wait_for(lock, std::chrono::duration<double>(seconds),
                                  [&] { return state_->count == 0; });
}
