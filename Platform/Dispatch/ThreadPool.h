#pragma once
// The shared worker threads behind the global and serial queues (internal to Dispatch).

#include <functional>

namespace ThreadPool {

// Runs the block on a worker. The pool keeps one worker per processor.
void submit(std::function<void()> block);

// Marks the calling thread as waiting (group wait, sync): while it waits the pool
// may add a worker, so that blocks that wait on each other cannot starve.
class BlockingScope {
public:
    BlockingScope();
    ~BlockingScope();
    BlockingScope(const BlockingScope&) = delete;
    BlockingScope& operator=(const BlockingScope&) = delete;
};

}  // namespace ThreadPool
