#include "Platform/Dispatch/DispatchQueue.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/ThreadPool.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// Static initialisation runs on the process's first thread, which is the main thread.
std::thread::id& mainThreadID() {
    static std::thread::id id = std::this_thread::get_id();
    return id;
}
const std::thread::id kInitialMainThread = mainThreadID();

// The queue whose block the current thread is running, so sync onto it runs inline.
thread_local const DispatchQueue* currentQueue = nullptr;

class QueueScope {
public:
    explicit QueueScope(const DispatchQueue* queue) : previous_(currentQueue) { currentQueue = queue; }
    ~QueueScope() { currentQueue = previous_; }

private:
    const DispatchQueue* previous_;
};

// Hands the block to the queue and waits until it has run.
void submitAndWait(DispatchQueue& queue, DispatchQueue::Block block) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    queue.async([&] {
        block();
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        finished.notify_all();
    });
    ThreadPool::BlockingScope blocking;
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [&] { return done; });
}

class MainQueue final : public DispatchQueue {
public:
    void async(Block block) override { RunLoop::main().perform(std::move(block)); }

    void asyncAfter(double seconds, Block block) override {
        RunLoop::main().schedule(seconds, std::move(block));
    }

    void sync(Block block) override {
        if (isMainThread()) {
            block();
            return;
        }
        submitAndWait(*this, std::move(block));
    }

    const std::string& label() const override { return label_; }
    bool isMain() const override { return true; }

private:
    std::string label_ = "main";
};

// Blocks handed to a worker are counted on the main run loop, so that a manual-clock
// runUntilIdle() waits for them and for what they post back.
class GlobalQueue final : public DispatchQueue {
public:
    explicit GlobalQueue(std::string label) : label_(std::move(label)) {}

    void async(Block block) override {
        RunLoop::main().beginWork();
        ThreadPool::submit([this, block = std::move(block)] {
            {
                QueueScope scope(this);
                block();
            }
            RunLoop::main().endWork();
        });
    }

    void asyncAfter(double seconds, Block block) override {
        // Timed on the run loop's clock, then handed to the workers.
        RunLoop::main().schedule(seconds, [this, block = std::move(block)]() mutable {
            async(std::move(block));
        });
    }

    // A concurrent queue may run the block on the caller's thread.
    void sync(Block block) override {
        QueueScope scope(this);
        block();
    }

    const std::string& label() const override { return label_; }

private:
    std::string label_;
};

class SerialQueue final : public DispatchQueue {
public:
    explicit SerialQueue(std::string label) : label_(std::move(label)) {}

    void async(Block block) override {
        RunLoop::main().beginWork();
        bool start;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            blocks_.push_back(std::move(block));
            start = !draining_;
            draining_ = true;
        }
        if (start) {
            // The drain keeps the queue alive until its last block has run.
            ThreadPool::submit([self = shared_from_this(), this] { drain(); });
        }
    }

    void asyncAfter(double seconds, Block block) override {
        // The pending block keeps the queue alive, so delayed work is never lost.
        RunLoop::main().schedule(seconds, [self = shared_from_this(), block = std::move(block)]() mutable {
            self->async(std::move(block));
        });
    }

    void sync(Block block) override {
        if (currentQueue == this) {
            // Waiting on ourselves would never end.
            block();
            return;
        }
        submitAndWait(*this, std::move(block));
    }

    const std::string& label() const override { return label_; }

private:
    void drain() {
        QueueScope scope(this);
        for (;;) {
            Block block;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (blocks_.empty()) {
                    draining_ = false;
                    return;
                }
                block = std::move(blocks_.front());
                blocks_.pop_front();
            }
            block();
            block = nullptr;
            RunLoop::main().endWork();
        }
    }

    std::string label_;
    std::mutex mutex_;
    std::deque<Block> blocks_;
    bool draining_ = false;
};

std::shared_ptr<DispatchQueue> makeGlobal(const char* label) {
    return std::make_shared<GlobalQueue>(label);
}

}  // namespace

// The shared queues are never destroyed: workers may still run their blocks at exit.
std::shared_ptr<DispatchQueue> DispatchQueue::main() {
    static auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<MainQueue>());
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global(DispatchQoS qos) {
    static auto* queues = new std::shared_ptr<DispatchQueue>[5]{
        makeGlobal("global.background"), makeGlobal("global.utility"), makeGlobal("global.default"),
        makeGlobal("global.user-initiated"), makeGlobal("global.user-interactive")};
    return queues[static_cast<int>(qos)];
}

std::shared_ptr<DispatchQueue> DispatchQueue::serial(const std::string& label) {
    return std::make_shared<SerialQueue>(label);
}

bool isMainThread() { return std::this_thread::get_id() == mainThreadID(); }

void markCurrentThreadAsMain() { mainThreadID() = std::this_thread::get_id(); }
