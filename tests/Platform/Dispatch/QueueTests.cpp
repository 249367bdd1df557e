/*
 * Checks how blocks run across threads: serial order, sync calls that could deadlock, recognition
 * of the main thread, groups, and once-only execution. The main thread submits the work, then
 * drains it with runUntilIdle, waits on the group or joins the threads before it looks at the
 * results. Blocks capture locals by reference, so their work has to be finished before a test
 * returns.
 */
#include "Platform/Dispatch/DispatchGroup.h"
#include "Platform/Dispatch/DispatchOnce.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

TEST(SerialQueue, RunsBlocksOneAtATimeInSubmissionOrder) {
    auto queue = DispatchQueue::serial("test.order");
    std::vector<int> order;  // guarded by the queue itself
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    for (int i = 0; i < 200; ++i) {
        queue->async([&, i] {
            int now = ++running;
            if (now > mostAtOnce) mostAtOnce = now;
            order.push_back(i);
            --running;
        });
    }
    RunLoop::main().runUntilIdle();
    // Stops the test on a wrong count, since the loop below indexes order up to 199.
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(mostAtOnce.load(), 1);
}

TEST(DispatchQueues, SyncNeverDeadlocksAndReturnsAfterTheBlock) {
    auto serial = DispatchQueue::serial("test.sync");
    int value = 0;
    DispatchQueue::main()->sync([&] { value = 1; });  // main from main: inline
    EXPECT_EQ(value, 1);
    serial->sync([&] {
        // If the inner block were queued, it would wait for the outer one to finish while the
        // outer one waits for it.
        serial->sync([&] { value = 2; });  // a queue syncing onto itself runs inline
    });
    EXPECT_EQ(value, 2);

    std::atomic<bool> mainRan{false};
    std::atomic<bool> onMain{false};
    DispatchQueue::global()->async([&] {
        // A worker waits for the main thread, which is inside runUntilIdle().
        DispatchQueue::main()->sync([&] {
            onMain = isMainThread();
            mainRan = true;
        });
        // Checked on the worker right after sync, which shows that sync came back only once the
        // block had run.
        EXPECT_TRUE(mainRan.load());
    });
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(onMain.load());
}

TEST(DispatchQueues, MainThreadIsKnown) {
    EXPECT_TRUE(isMainThread());
    EXPECT_TRUE(DispatchQueue::main()->isMain());
    // Starts as true so that the test also fails if the block never runs.
    std::atomic<bool> workerIsMain{true};
    DispatchQueue::global(DispatchQoS::background)->async([&] { workerIsMain = isMainThread(); });
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(workerIsMain.load());
}

TEST(DispatchGroup, NotifiesOnceEverythingLeft) {
    DispatchGroup group;
    std::atomic<int> done{0};
    int notified = 0;
    for (int i = 0; i < 8; ++i) group.async(DispatchQueue::global(), [&] { ++done; });
    // Holds the group open by hand, so the notification stays back even when all eight blocks have
    // finished.
    group.enter();
    group.notify(DispatchQueue::main(), [&] {
        EXPECT_EQ(done.load(), 8);
        ++notified;
    });
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(notified, 0);  // one enter is still open
    // Closes the last open enter; the notification then goes to the main queue and needs another
    // runUntilIdle to run.
    group.leave();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(notified, 1);

    // An empty group notifies at once.
    group.notify(DispatchQueue::main(), [&] { ++notified; });
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(notified, 2);
}

TEST(DispatchGroup, WaitBlocksUntilWorkersFinish) {
    DispatchGroup group;
    std::atomic<int> done{0};
    // More waiting blocks than processors: each waits on an inner group of its own.
    for (int i = 0; i < 32; ++i) {
        group.async(DispatchQueue::global(), [&] {
            DispatchGroup inner;
            inner.async(DispatchQueue::global(), [&] { ++done; });
            // Holds this worker until another block has run. With a fixed pool, say 4 threads,
            // four outer blocks could occupy every thread and leave none for the inner ones.
            inner.wait();
        });
    }
    group.wait();
    EXPECT_EQ(done.load(), 32);
    // A timeout of zero only asks for the state: true means that nothing is left in the group.
    EXPECT_TRUE(group.wait(0.0));
    group.enter();
    // The open enter makes the wait run out after 0.01 seconds and return false.
    EXPECT_FALSE(group.wait(0.01));
    group.leave();
    RunLoop::main().runUntilIdle();
}

TEST(DispatchGroupDeathTest, LeaveWithoutEnterStops) {
    // The statement runs in a child process, whose error output must contain this text.
    EXPECT_DEATH(
        {
            DispatchGroup group;
            group.leave();
        },
        "without a matching enter");
}

TEST(DispatchOnce, RunsOnceAcrossThreads) {
    DispatchOnce once;
    std::atomic<int> runs{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&] { once.perform([&] { ++runs; }); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(runs.load(), 1);
}
