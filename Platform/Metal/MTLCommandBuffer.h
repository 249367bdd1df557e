#pragma once
// A command buffer records passes; commit runs them in order on its queue, then presents
// its drawables and calls its completion handlers.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Metal/MTLCommandEncoder.h"
#include "Platform/Metal/MTLTypes.h"

class MTLBlitCommandEncoder;
class MTLCommandQueue;
class MTLComputeCommandEncoder;
class MTLDrawable;
struct MTLRenderPassDescriptor;

class MTLCommandBuffer : public std::enable_shared_from_this<MTLCommandBuffer> {
public:
    using Handler = std::function<void(MTLCommandBuffer&)>;

    explicit MTLCommandBuffer(std::shared_ptr<MTLCommandQueue> queue);

    std::string label;

    std::shared_ptr<MTLRenderCommandEncoder> makeRenderCommandEncoder(const MTLRenderPassDescriptor& descriptor);
    std::shared_ptr<MTLComputeCommandEncoder> makeComputeCommandEncoder();
    std::shared_ptr<MTLBlitCommandEncoder> makeBlitCommandEncoder();

    void present(std::shared_ptr<MTLDrawable> drawable);
    void addCompletedHandler(Handler handler);

    void commit();
    // Returns once the buffer has run (at once for a committed buffer).
    void waitUntilCompleted();

    MTLCommandBufferStatus status() const { return status_; }
    const std::shared_ptr<MTLCommandQueue>& commandQueue() const { return queue_; }

    // Encoders append their recorded work here when they end.
    void appendWork(std::function<void()> work);
    void appendRenderPass(std::shared_ptr<const MTLRenderCommandEncoder::Pass> pass);

private:
    friend class MTLCommandQueue;
    void run();

    std::shared_ptr<MTLCommandQueue> queue_;
    struct Work {
        std::function<void()> run;
        std::shared_ptr<const MTLRenderCommandEncoder::Pass> pass;
    };
    std::vector<Work> work_;
    std::vector<std::shared_ptr<MTLDrawable>> drawables_;
    std::vector<Handler> completedHandlers_;
    MTLCommandBufferStatus status_ = MTLCommandBufferStatus::notEnqueued;
};
