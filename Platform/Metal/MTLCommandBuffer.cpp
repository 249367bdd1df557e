/*
 * Collects the work of ended encoders in one ordered list and runs it all inside commit. The
 * status gates encoding: encoders are made and work is appended only before commit, and a second
 * commit is fatal. commit hands the buffer to its queue, which calls run on the same thread, so
 * when commit returns the work is done, the drawables are presented and the handlers called.
 */
#include "Platform/Metal/MTLCommandBuffer.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Metal/MTLCommandEncoder.h"
#include "Platform/Metal/MTLCommandQueue.h"
#include "Platform/Metal/MTLDrawable.h"
#include "Platform/Metal/MTLRasterizer.h"

MTLCommandBuffer::MTLCommandBuffer(std::shared_ptr<MTLCommandQueue> queue) : queue_(std::move(queue)) {}

std::shared_ptr<MTLRenderCommandEncoder> MTLCommandBuffer::makeRenderCommandEncoder(
    const MTLRenderPassDescriptor& descriptor) {
    if (status_ != MTLCommandBufferStatus::notEnqueued) return nullptr;
    if (!descriptor.colorAttachments[0].texture) return nullptr;
    return std::make_shared<MTLRenderCommandEncoder>(shared_from_this(), descriptor);
}

std::shared_ptr<MTLComputeCommandEncoder> MTLCommandBuffer::makeComputeCommandEncoder() {
    if (status_ != MTLCommandBufferStatus::notEnqueued) return nullptr;
    return std::make_shared<MTLComputeCommandEncoder>(shared_from_this());
}

std::shared_ptr<MTLBlitCommandEncoder> MTLCommandBuffer::makeBlitCommandEncoder() {
    if (status_ != MTLCommandBufferStatus::notEnqueued) return nullptr;
    return std::make_shared<MTLBlitCommandEncoder>(shared_from_this());
}

void MTLCommandBuffer::present(std::shared_ptr<MTLDrawable> drawable) {
    if (drawable) drawables_.push_back(std::move(drawable));
}

void MTLCommandBuffer::addCompletedHandler(Handler handler) { completedHandlers_.push_back(std::move(handler)); }

void MTLCommandBuffer::appendWork(std::function<void()> work) {
    if (status_ != MTLCommandBufferStatus::notEnqueued) fatalError("MTLCommandBuffer: encoding after commit");
    work_.push_back({std::move(work), nullptr});
}

void MTLCommandBuffer::appendRenderPass(std::shared_ptr<const MTLRenderCommandEncoder::Pass> pass) {
    if (status_ != MTLCommandBufferStatus::notEnqueued) fatalError("MTLCommandBuffer: encoding after commit");
    work_.push_back({nullptr, std::move(pass)});
}

void MTLCommandBuffer::commit() {
    if (status_ != MTLCommandBufferStatus::notEnqueued) fatalError("MTLCommandBuffer: committed twice");
    status_ = MTLCommandBufferStatus::committed;
    // Work or a handler may drop the last outside reference to this buffer; the local one keeps it
    // alive until execute returns.
    auto keepAlive = shared_from_this();
    queue_->execute(*this);
}

void MTLCommandBuffer::run() {
    status_ = MTLCommandBufferStatus::scheduled;
    // Consecutive render passes that can share row bands run as one.
    for (std::size_t i = 0; i < work_.size();) {
        if (!work_[i].pass) {
            work_[i++].run();
            continue;
        }
        std::vector<const MTLRenderCommandEncoder::Pass*> passes{work_[i].pass.get()};
        std::size_t next = i + 1;
        // Each candidate is compared with the last pass taken, not the first, so A, B and C run
        // together when A joins B and B joins C. An entry without a pass ends the chain.
        while (next < work_.size() && work_[next].pass && MTLRasterizer::canJoin(*passes.back(), *work_[next].pass))
            passes.push_back(work_[next++].pass.get());
        MTLRasterizer::executeRenderPasses(passes);
        i = next;
    }
    // Recorded work holds references to textures and buffers, so these are released before
    // drawables and handlers run.
    work_.clear();
    status_ = MTLCommandBufferStatus::completed;
    auto drawables = std::move(drawables_);
    for (auto& drawable : drawables) drawable->present();
    // Moved to a local first, so a handler that adds another does not change the vector being
    // walked.
    auto handlers = std::move(completedHandlers_);
    for (auto& handler : handlers) handler(*this);
}

void MTLCommandBuffer::waitUntilCompleted() {
    // Work runs at commit, so a committed buffer has completed already.
}
