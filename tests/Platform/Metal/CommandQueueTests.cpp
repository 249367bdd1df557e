// Command buffers: work runs at commit in commit order; drawables and handlers come after.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "MetalTestSupport.h"
#include "Platform/Metal/MTLParallel.h"

using namespace metaltest;

namespace {

// Drives command buffers over small textures and reads the bytes back to see when the recorded
// work took effect. The blit and compute tests share one path: make a buffer, make an encoder,
// record, end the encoding, commit, then read. The compute test finds its kernel by the name
// registered at static initialisation and counts its calls in a shared atomic. The Parallel tests
// call forRows directly, also from a second thread, and tell from row counters or thread ids how
// the rows were shared out. The drawable here and the completion handler append to one log, so its
// order is the order of events.
struct RecordingDrawable : MTLDrawable {
    // Not owned: the log must outlive the drawable, so the test declares it before the buffer.
    std::vector<std::string>* log;
    explicit RecordingDrawable(std::vector<std::string>* l) : log(l) {}
    void present() override { log->push_back("present"); }
};

std::shared_ptr<MTLCommandQueue> newQueue() { return MTLCreateSystemDefaultDevice()->makeCommandQueue(); }

}  // namespace

TEST(CommandBuffer, EncodedWorkIsInvisibleUntilCommit) {
    auto source = makeTexture(4, 4), target = makeTexture(4, 4);
    fill(*source, {1, 2, 3, 4});
    auto buffer = newQueue()->makeCommandBuffer();
    auto blit = buffer->makeBlitCommandEncoder();
    blit->copy(source, target);
    blit->endEncoding();
    // A new texture reads as zero, so a 1 here would mean the copy ran while it was still being
    // recorded.
    EXPECT_EQ(bytesAt(*target, 0, 0)[0], 0);
    EXPECT_EQ(buffer->status(), MTLCommandBufferStatus::notEnqueued);
    buffer->commit();
    buffer->waitUntilCompleted();
    EXPECT_EQ(buffer->status(), MTLCommandBufferStatus::completed);
    EXPECT_EQ(bytesAt(*target, 3, 3), (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
}

TEST(CommandBuffer, PresentsDrawablesThenCallsHandlersAfterItsWork) {
    std::vector<std::string> log;
    auto buffer = newQueue()->makeCommandBuffer();
    buffer->present(std::make_shared<RecordingDrawable>(&log));
    buffer->addCompletedHandler([&](MTLCommandBuffer& b) {
        log.push_back(b.status() == MTLCommandBufferStatus::completed ? "completed" : "early");
    });
    EXPECT_TRUE(log.empty());
    buffer->commit();
    // There is no wait before this check, so commit() itself must have presented and called the
    // handler by the time it returns.
    EXPECT_EQ(log, (std::vector<std::string>{"present", "completed"}));
}

TEST(CommandBuffer, BuffersRunInCommitOrderNotCreationOrder) {
    auto queue = newQueue();
    auto a = makeTexture(2, 2), b = makeTexture(2, 2), c = makeTexture(2, 2);
    fill(*a, {10, 10, 10, 10});
    fill(*b, {20, 20, 20, 20});
    auto first = queue->makeCommandBuffer(), second = queue->makeCommandBuffer();
    auto copyAC = first->makeBlitCommandEncoder();
    copyAC->copy(a, c);
    copyAC->endEncoding();
    auto copyBC = second->makeBlitCommandEncoder();
    copyBC->copy(b, c);
    copyBC->endEncoding();
    // The later commit wins: b's 20 is written first and a's 10 replaces it. Creation order would
    // leave 20.
    second->commit();
    first->commit();
    EXPECT_EQ(bytesAt(*c, 0, 0)[0], 10);
}

TEST(CommandBuffer, BlitCopiesARegion) {
    auto source = makeTexture(4, 4), target = makeTexture(4, 4);
    for (std::size_t y = 0; y < 4; ++y)
        for (std::size_t x = 0; x < 4; ++x) source->row(y)[x * 4] = static_cast<std::uint8_t>(y * 4 + x);
    auto buffer = newQueue()->makeCommandBuffer();
    auto blit = buffer->makeBlitCommandEncoder();
    // Source pixel (1, 1) lands on target (0, 2), so the byte there is 1 * 4 + 1 = 5. Source (2,
    // 2) lands on (1, 3) with 2 * 4 + 2 = 10.
    blit->copy(source, {1, 1, 0}, {2, 2, 1}, target, {0, 2, 0});
    blit->endEncoding();
    buffer->commit();
    EXPECT_EQ(bytesAt(*target, 0, 2)[0], 5);
    EXPECT_EQ(bytesAt(*target, 1, 3)[0], 10);
    EXPECT_EQ(bytesAt(*target, 0, 0)[0], 0);
}

namespace {

std::atomic<int> threadsRun{0};

// Counts the half-open range x0 to x1 before the bounds check, so grid positions outside the
// texture are counted but not written.
void countingKernel(const MTLComputeArguments& args, std::uint32_t y, std::uint32_t x0, std::uint32_t x1) {
    threadsRun += static_cast<int>(x1 - x0);
    MTLTexture* output = args.textures[0];
    for (std::uint32_t x = x0; x < x1; ++x)
        if (x < output->width() && y < output->height()) output->write({1, 1, 1, 1}, x, y);
}

MTLShaderRegistration countingRegistration("test_counting_kernel", countingKernel);

}  // namespace

TEST(ComputeEncoder, DispatchRunsEveryThreadOfTheGrid) {
    auto device = MTLCreateSystemDefaultDevice();
    std::string error;
    auto state = device->makeComputePipelineState(device->makeDefaultLibrary()->makeFunction("test_counting_kernel"), error);
    ASSERT_TRUE(state) << error;
    auto output = makeTexture(16, 16);
    threadsRun = 0;
    auto buffer = newQueue()->makeCommandBuffer();
    auto encoder = buffer->makeComputeCommandEncoder();
    encoder->setComputePipelineState(state);
    encoder->setTexture(output, 0);
    // 2 x 2 groups of 16 x 16 threads make a 32 x 32 grid, larger than the 16 x 16 texture on
    // purpose of the count: 1024 calls, 256 of them with a pixel to write.
    encoder->dispatchThreadgroups({2, 2, 1}, {16, 16, 1});
    encoder->endEncoding();
    buffer->commit();
    EXPECT_EQ(threadsRun.load(), 32 * 32);
    EXPECT_EQ(bytesAt(*output, 15, 15)[3], 255);
}

TEST(Pipelines, MissingOrWrongFunctionsFailWithAMessage) {
    auto device = MTLCreateSystemDefaultDevice();
    auto library = device->makeDefaultLibrary();
    EXPECT_EQ(library->makeFunction("no_such_function"), nullptr);
    std::string error;
    MTLRenderPipelineDescriptor descriptor;
    descriptor.colorAttachments[0].pixelFormat = MTLPixelFormat::bgra8Unorm;
    descriptor.vertexFunction = library->makeFunction("test_counting_kernel");
    EXPECT_EQ(device->makeRenderPipelineState(descriptor, error), nullptr);
    EXPECT_FALSE(error.empty());
    // Cleared so that the next check cannot pass on the message of the failure above.
    error.clear();
    EXPECT_EQ(device->makeComputePipelineState(nullptr, error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(Parallel, EveryRowRunsOnce) {
    std::vector<std::atomic<int>> rows(1000);
    MTLParallel::forRows(0, 1000, 1, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) ++rows[y];
    });
    for (auto& row : rows) ASSERT_EQ(row.load(), 1);
}

// A removal's filters hold the pool for long stretches; the window's thread must not wait for them.
TEST(Parallel, AJobOfAnotherThreadNeverHoldsTheCallerUp) {
    std::atomic<bool> release{false}, started{false};
    std::thread background([&] {
        MTLParallel::forRows(0, 1000, 1, [&](int, int) {
            started = true;
            while (!release) std::this_thread::yield();
        });
    });
    while (!started) std::this_thread::yield();
    std::vector<std::atomic<int>> rows(1000);
    // The background job cannot finish before release is set below, so if this call waited for it,
    // the test would hang.
    MTLParallel::forRows(0, 1000, 1, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) ++rows[y];
    });
    release = true;
    background.join();
    for (auto& row : rows) ASSERT_EQ(row.load(), 1);
}

// Work from other threads leaves a core to the main thread, which draws the window meanwhile.
TEST(Parallel, BackgroundWorkLeavesACoreToTheMainThread) {
    const int threads = MTLParallel::concurrency();
    // With two threads the bounds at the end would ask for at least 2 and at most 1.
    if (threads < 3) GTEST_SKIP() << "too few cores to leave one";
    std::mutex lock;
    std::set<std::thread::id> seen;
    std::thread background([&] {
        MTLParallel::forRows(0, threads * 64, 1, [&](int, int) {
            {
                std::lock_guard<std::mutex> guard(lock);
                seen.insert(std::this_thread::get_id());
            }
            // The pause keeps one thread from finishing the rows before others join in.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    });
    background.join();
    EXPECT_GE(seen.size(), 2u);
    EXPECT_LE(seen.size(), std::size_t(threads - 1));
}
