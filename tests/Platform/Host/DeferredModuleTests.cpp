// Calls into a module that loads after the program started, through the stubs made at build
// time: a call made before the module is loaded waits for it, and every way of passing values
// and exceptions survives the stubs, on a waiting call and a direct one alike. A module that
// cannot be used stops the program with a message.
#ifdef BRELLUM_DEFERRED_MODULE

#include "Platform/Host/DeferredModule.h"
#include "tests/fixtures/DeferredCalls/DeferredCallsFixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <mutex>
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

TEST(DeferredModule, CallsWaitUntilItIsLoadedAndKeepEveryValue) {
    std::atomic<bool> loadingStarted{false};
    std::promise<void> calling;
    // The early caller holds a lock that the loading thread's own work needs, as an editor asking
    // for a model holds the models' lock that the model check takes.
    std::mutex models;
    std::thread early([&] {
        const std::lock_guard<std::mutex> held(models);
        calling.set_value();
        expectEveryCallKeepsItsValues();
        EXPECT_TRUE(loadingStarted) << "a call went on before the module was loaded";
    });
    calling.get_future().wait();
    std::promise<void> loaded;
    loadingStarted = true;
    DeferredModule::loadInBackground(DEFERRED_CALLS_MODULE, kStubs, [&] {
        // The loading thread may use the module as soon as it is loaded (the model check does).
        const std::lock_guard<std::mutex> held(models);
        EXPECT_DOUBLE_EQ(mix(0, 0, 0, 0, "", 0, 0, 0, 1), 1e8);
        loaded.set_value();
    });
    early.join();
    loaded.get_future().wait();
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
