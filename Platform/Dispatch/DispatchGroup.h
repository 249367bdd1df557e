#pragma once
// Tracks a set of blocks: enter/leave pair up, notify runs once the count drops to zero.

#include <functional>
#include <memory>

class DispatchQueue;

class DispatchGroup {
public:
    using Block = std::function<void()>;

    DispatchGroup();
    ~DispatchGroup();
    DispatchGroup(const DispatchGroup&) = delete;
    DispatchGroup& operator=(const DispatchGroup&) = delete;

    void enter();
    // A leave without a matching enter is a broken invariant and stops the program.
    void leave();

    // Runs the block on the queue once nothing is outstanding (at once if nothing is).
    void notify(const std::shared_ptr<DispatchQueue>& queue, Block block);
    // Submits the block to the queue as a member of the group.
    void async(const std::shared_ptr<DispatchQueue>& queue, Block block);

    // Blocks the calling thread until nothing is outstanding.
    void wait();
    // Waits at most the given seconds of real time; true when the group emptied.
    bool wait(double seconds);

private:
    struct State;
    std::shared_ptr<State> state_;
};
