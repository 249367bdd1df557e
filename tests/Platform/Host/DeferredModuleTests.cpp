// Calls into a module that loads after the program started, through the stubs made at build
// time: a call made before the module is loaded waits for it, and every way of passing values
// and exceptions survives the stubs, on a waiting call and a direct one alike; the program and
// the module share one copy of an inline function's static; a waiting call unwinds to its
// thread's start. A module that is damaged, foreign or cannot be used stops the program with a
// message. Any end of the program while it loads ends it at once, with no static destructor.
#ifdef BRELLUM_DEFERRED_MODULE

#include "Platform/Host/DeferredModule.h"
#include "tests/fixtures/DeferredCalls/DeferredCallsFixture.h"

#include <execinfo.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

extern "C" void* brellumDeferredSlots[];
extern "C" const char* const brellumDeferredNames[];
extern "C" const std::size_t brellumDeferredCount;
extern "C" const char brellumDeferredDigest[];
extern "C" const std::uint64_t brellumDeferredSize;

namespace {

namespace fs = std::filesystem;
using namespace DeferredCallsFixture;

const DeferredModule::Stubs kStubs{brellumDeferredSlots, brellumDeferredNames, brellumDeferredCount,
                                   brellumDeferredDigest, brellumDeferredSize};

struct Backtrace {
    void* frames[64];
    int depth = 0;
};

// What the thread interrupted by SIGUSR1 sees of its own stack.
Backtrace interrupted;
std::atomic<bool> interruptedTaken{false};

extern "C" void takeBacktrace(int) {
    interrupted.depth = backtrace(interrupted.frames, 64);
    interruptedTaken = true;
}

bool asleep(pid_t thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string pid, name, state;
    stat >> pid >> name >> state;
    return state == "S";
}

// The stack of a thread asleep in the resolver, taken from a signal handler on that thread.
Backtrace backtraceOf(pid_t thread, pthread_t handle) {
    while (!asleep(thread)) std::this_thread::yield();
    const auto previous = std::signal(SIGUSR1, takeBacktrace);
    interruptedTaken = false;
    pthread_kill(handle, SIGUSR1);
    while (!interruptedTaken) std::this_thread::yield();
    std::signal(SIGUSR1, previous);
    return interrupted;
}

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
    EXPECT_EQ(tallyAddress(), &sharedTally()) << "the module has a tally of its own";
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
    pid_t earlyThread = 0;
    Backtrace beforeCalling;
    std::thread early([&] {
        const std::lock_guard<std::mutex> held(models);
        earlyThread = gettid();
        beforeCalling.depth = backtrace(beforeCalling.frames, 64);
        calling.set_value();
        expectEveryCallKeepsItsValues();
        EXPECT_TRUE(loadingStarted) << "a call went on before the module was loaded";
    });
    calling.get_future().wait();
    // The waiting call unwinds through the stubs to the thread's own frames (a debugger's
    // backtrace, an exception): the same outer frames as before the call, beneath more.
    const Backtrace waiting = backtraceOf(earlyThread, early.native_handle());
    // The first frames before the call are its own (and a sanitizer's wrapper of backtrace).
    const int outer = beforeCalling.depth - 2;
    ASSERT_GE(outer, 2);
    ASSERT_GT(waiting.depth, beforeCalling.depth + 3);
    EXPECT_TRUE(std::equal(beforeCalling.frames + beforeCalling.depth - outer,
                           beforeCalling.frames + beforeCalling.depth, waiting.frames + waiting.depth - outer))
        << "the backtrace of a waiting call stops short of its thread's start";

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

// A copy of the test module with `change` applied, in the test's folder.
std::string spoiltModule(const char* name, const std::function<void(const fs::path&)>& change) {
    const fs::path copy = fs::path(testing::TempDir()) / name;
    fs::copy_file(DEFERRED_CALLS_MODULE, copy, fs::copy_options::overwrite_existing);
    change(copy);
    return copy.string();
}

TEST(DeferredModuleDeathTest, AModuleThatCannotServeStopsTheProgram) {
    const char* const absentName[] = {"brellumNoSuchFunction", nullptr};
    void* absentSlot[1] = {nullptr};
    const DeferredModule::Stubs lacking{absentSlot, absentName, 1, brellumDeferredDigest, brellumDeferredSize};
    const struct {
        std::string path;
        const DeferredModule::Stubs& stubs;
        std::string message;
    } cases[] = {
        {"/nonexistent/libAbsent.so", kStubs,
         "cannot load a part of the program: /nonexistent/libAbsent.so: No such file or directory"},
        // Mapping a cut module would fault inside the loader.
        {spoiltModule("libCut.so", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }),
         kStubs, "libCut.so is damaged or comes from another build (build the program again)"},
        // Same size and names, other code: as a module of another build.
        {spoiltModule("libForeign.so",
                      [](const fs::path& file) {
                          std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
                          bytes.seekg(static_cast<std::streamoff>(fs::file_size(file) / 2));
                          const char kept = static_cast<char>(bytes.get());
                          bytes.seekp(static_cast<std::streamoff>(fs::file_size(file) / 2));
                          bytes.put(static_cast<char>(~kept));
                      }),
         kStubs, "libForeign.so is damaged or comes from another build (build the program again)"},
        {DEFERRED_CALLS_MODULE, lacking, "lacks brellumNoSuchFunction (build the program again)"},
    };
    for (const auto& example : cases)
        EXPECT_EXIT(
            {
                DeferredModule::loadInBackground(example.path, example.stubs, nullptr);
                for (;;) pause();
            },
            ::testing::ExitedWithCode(1),
            ::testing::AllOf(::testing::HasSubstr("Quelmoravint: "), ::testing::HasSubstr(example.message)))
            << example.path;
}

// Returns once the loading thread is inside its work for good (a problem it would report, say).
// The promise stays with that thread: setting it may not be over when the wait ends.
void holdTheLoaderAtWork() {
    auto checking = std::make_shared<std::promise<void>>();
    std::future<void> checked = checking->get_future();
    DeferredModule::loadInBackground(DEFERRED_CALLS_MODULE, kStubs, [checking] {
        checking->set_value();
        for (;;) pause();
    });
    checked.wait();
}

TEST(DeferredModuleDeathTest, AQuitWhileItLoadsEndsAtOnceAndSilently) {
    // The loading thread is held inside its work (a problem it would report, here) while the
    // program ends: the end wins, with the program's own status and no message.
    EXPECT_EXIT(
        {
            holdTheLoaderAtWork();
            DeferredModule::settleBeforeExit(0);
            std::fprintf(stderr, "went on to exit\n");
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "^$");
}

// Made once the module has begun to load, as the module's own statics are.
struct LateStatic {
    ~LateStatic() { std::fprintf(stderr, "a static destructor ran\n"); }
};

TEST(DeferredModuleDeathTest, AnyExitWhileItLoadsEndsWithItsStatusAndNoStaticDestructor) {
    // Not a quit of the program's own: an exit from anywhere (as Xlib's when the display goes).
    EXPECT_EXIT(
        {
            holdTheLoaderAtWork();
            static LateStatic late;
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "^$");
}

}  // namespace

#endif
