#pragma once
// Dispatch queues: the main queue posts to the main run loop, global queues run on
// a shared thread pool, serial queues run one block at a time in submission order.

#include <functional>
#include <memory>
#include <string>

enum class DispatchQoS { background, utility, defaultQoS, userInitiated, userInteractive };

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    using Block = std::function<void()>;

    static std::shared_ptr<DispatchQueue> main();
    static std::shared_ptr<DispatchQueue> global(DispatchQoS qos = DispatchQoS::defaultQoS);
    // A new serial queue; the label is kept for diagnostics.
    static std::shared_ptr<DispatchQueue> serial(const std::string& label);

    virtual ~DispatchQueue() = default;

    virtual void async(Block block) = 0;
    // Runs the block after the delay on the run loop's clock (manual in tests).
    virtual void asyncAfter(double seconds, Block block) = 0;
    // Runs the block and waits for it; on the main queue from the main thread it runs inline.
    virtual void sync(Block block) = 0;

    virtual const std::string& label() const = 0;
    virtual bool isMain() const { return false; }
};

// True on the thread that runs the main run loop.
bool isMainThread();
// Marks the calling thread as the main thread (the process's first thread by default).
void markCurrentThreadAsMain();
