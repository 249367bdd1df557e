#pragma once
// The shared worker threads behind the global and serial queues (internal to Dispatch).

#include <functional>

namespace ThreadPool {

// Runs the block on a worker. The pool keeps one worker per processor. Workers are never
// joined: the program ends beneath them without running destructors, so whatever a block
// touches must live for the whole process, and work that must finish holds a background task.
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
