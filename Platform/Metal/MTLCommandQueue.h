#pragma once
// A command queue runs its command buffers one after another in commit order.

#include <memory>
#include <mutex>
#include <string>

class MTLCommandBuffer;
class MTLDevice;

class MTLCommandQueue : public std::enable_shared_from_this<MTLCommandQueue> {
public:
    explicit MTLCommandQueue(std::shared_ptr<MTLDevice> device);

    std::shared_ptr<MTLCommandBuffer> makeCommandBuffer();
    const std::shared_ptr<MTLDevice>& device() const { return device_; }

    std::string label;

private:
    friend class MTLCommandBuffer;
    // Committed buffers run here, one at a time, on the committing thread.
    void execute(MTLCommandBuffer& buffer);

    std::shared_ptr<MTLDevice> device_;
    std::recursive_mutex executionLock_;
};
