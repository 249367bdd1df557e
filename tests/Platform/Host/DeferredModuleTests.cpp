// Calls into a module that loads after the program started, through the stubs made at build
// time: a call made before the module is ready waits for it, the loading thread's own calls go
// through, and every way of passing values and exceptions survives the stubs, on the first call
// and later ones alike. A module that cannot be used stops the program with a message.
#ifdef BRELLUM_DEFERRED_MODULE

#include "Platform/Host/DeferredModule.h"
#include "tests/fixtures/DeferredCalls/DeferredCallsFixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

extern "C" void* brellumDeferredSlots[];
extern "C" const char* const brellumDeferredNames[];
extern "C" const std::size_t brellumDeferredCount;

namespace {

using namespace DeferredCallsFixture;

const DeferredModule::Stubs kStubs{brellumDeferredSlots, brellumDeferredNames, brellumDeferredCount};

void expectEveryCallKeepsItsValues() {
    EXPECT_DOUBLE_EQ(mix(1, 2, 3.5, 4.25f, "abcde", 6, 7, 8, 9.5), 1 + 20 + 350 + 4250 + 5e4 + 6e5 + 7e6 + 8e7 + 9.5e8);
    const Summary summary =
        summarize(std::make_shared<const std::vector<int>>(std::vector<int>{1, 2, 3, 4}), 0.5, "four");
    EXPECT_DOUBLE_EQ(summary.total, 5);
    EXPECT_DOUBLE_EQ(summary.mean, 1.25);
    EXPECT_DOUBLE_EQ(summary.scale, 0.5);
    EXPECT_EQ(summary.label, "four!");
    {
        const Counter counter("dial");
        EXPECT_EQ(Counter::alive(), 1);
        EXPECT_EQ(counter.describe(3, 0.5), "dial x3 at 0.500000");
    }
    EXPECT_EQ(Counter::alive(), 0);
    try {
        fail("refused");
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "refused");
    }
}

TEST(DeferredModule, CallsWaitUntilItIsReadyAndKeepEveryValue) {
    std::atomic<bool> readyDone{false};
    std::promise<void> calling;
    std::thread early([&] {
        calling.set_value();
        expectEveryCallKeepsItsValues();
        EXPECT_TRUE(readyDone) << "a call went on before the module was ready";
    });
    calling.get_future().wait();
    DeferredModule::loadInBackground(DEFERRED_CALLS_MODULE, kStubs, [&] {
        expectEveryCallKeepsItsValues();
        readyDone = true;
    });
    early.join();
    // Straight to the module now.
    expectEveryCallKeepsItsValues();
}

TEST(DeferredModuleDeathTest, AModuleThatCannotServeStopsTheProgram) {
    const struct {
        const char* path;
        const char* message;
    } cases[] = {
        {"/nonexistent/libAbsent.so", "cannot load a part of the program: /nonexistent/libAbsent.so"},
        // Loads, but defines none of the stubs' functions.
        {"libz.so.1", "libz.so.1 lacks _ZN20DeferredCallsFixture"},
    };
    for (const auto& example : cases)
        EXPECT_EXIT(
            {
                DeferredModule::loadInBackground(example.path, kStubs, nullptr);
                for (;;) pause();
            },
            ::testing::ExitedWithCode(1), example.message)
            << example.path;
}

}  // namespace

#endif
