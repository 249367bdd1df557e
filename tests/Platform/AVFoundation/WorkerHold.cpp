/*
 * Fills the worker pool with blocks that wait on a shared gate, and takes them off the run loop's
 * count so that it can still go idle.
 */
#include "WorkerHold.h"

#include <condition_variable>
#include <mutex>

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/RunLoop.h"

namespace {
// More blocks than the pool ever runs at once, so every worker takes one.
constexpr int kBlockers = 128;
}  // namespace

struct WorkerHold::Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
};

WorkerHold::WorkerHold() : gate_(std::make_shared<Gate>()) {
    for (int i = 0; i < kBlockers; ++i) {
        DispatchQueue::global()->async([gate = gate_] {
            std::unique_lock<std::mutex> lock(gate->mutex);
            gate->opened.wait(lock, [&] { return gate->open; });
        });
    }
    handedOver(kBlockers);
}

WorkerHold::~WorkerHold() { release(); }

void WorkerHold::handedOver(int blocks) {
    for (int i = 0; i < blocks; ++i) RunLoop::main().endWork();
    uncounted_ += blocks;
}

void WorkerHold::release() {
    // The count is restored before the gate opens; otherwise a block could finish before it was
    // counted again. A second call finds nothing left to restore.
    for (; uncounted_ > 0; --uncounted_) RunLoop::main().beginWork();
    {
        std::lock_guard<std::mutex> lock(gate_->mutex);
        gate_->open = true;
    }
    gate_->opened.notify_all();
}
