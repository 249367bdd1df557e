#pragma once
// Keeps every worker busy, as a deferred module still loading keeps an item's frame worker
// waiting: what is handed to a queue meanwhile waits behind the hold until it is released. The
// manual run loop waits for work handed to queues, so the held blocks, and what the test says it
// handed over meanwhile, are left off its count until the release.

#include <memory>

class WorkerHold {
public:
    WorkerHold();
    ~WorkerHold();
    WorkerHold(const WorkerHold&) = delete;
    WorkerHold& operator=(const WorkerHold&) = delete;

    // The test handed that many blocks to a queue while held (a frame asked of an item's worker).
    // Say exactly what was handed over: a count off either way leaves the run loop waiting.
    void handedOver(int blocks = 1);
    // Lets everything held run; the run loop waits for it again.
    void release();

private:
    struct Gate;
    std::shared_ptr<Gate> gate_;
    int uncounted_ = 0;
};
