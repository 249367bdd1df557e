#include "Platform/Metal/MTLCommandQueue.h"

#include "Platform/Metal/MTLCommandBuffer.h"

MTLCommandQueue::MTLCommandQueue(std::shared_ptr<MTLDevice> device) : device_(std::move(device)) {}

std::shared_ptr<MTLCommandBuffer> MTLCommandQueue::makeCommandBuffer() {
    return std::make_shared<MTLCommandBuffer>(shared_from_this());
}

void MTLCommandQueue::execute(MTLCommandBuffer& buffer) {
    // Running at commit under the queue's lock keeps commit order across threads.
    std::lock_guard<std::recursive_mutex> guard(executionLock_);
    buffer.run();
}
