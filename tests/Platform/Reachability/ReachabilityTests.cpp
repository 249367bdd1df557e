/*
 * Replaces the network's state with a forced connection and checks what a monitor answers and
 * reports. The forced value is shared by all monitors, so the fixture clears it after each test.
 * Reports arrive through the main run loop, so a test forces a connection, runs or advances the
 * loop, and then reads what the callbacks noted.
 */
#include "Platform/Reachability/Reachability.h"

#include "Platform/Dispatch/RunLoop.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ReachabilityTest : public ::testing::Test {
protected:
    void SetUp() override { RunLoop::main().useManualClock(true); }
    void TearDown() override {
        Reachability::forceConnection(std::nullopt);
        // Lets work still queued on the main loop finish here rather than in the next test.
        RunLoop::main().runUntilIdle();
    }
};

TEST_F(ReachabilityTest, ForcedConnectionIsTheAnswer) {
    auto monitor = Reachability::make();
    ASSERT_TRUE(monitor);
    for (auto connection : {Reachability::Connection::unavailable, Reachability::Connection::wifi,
                            Reachability::Connection::cellular}) {
        Reachability::forceConnection(connection);
        EXPECT_EQ(monitor->connection(), connection);
    }
}

TEST_F(ReachabilityTest, NotifierReportsTheStartAndEveryChangeOnTheMainQueue) {
    Reachability::forceConnection(Reachability::Connection::wifi);
    // The last argument picks the queue for the callbacks, which the check for the main thread
    // depends on.
    auto monitor = Reachability::make(DispatchQoS::defaultQoS, nullptr, DispatchQueue::main());
    std::vector<std::string> events;
    monitor->whenReachable = [&](Reachability& r) {
        EXPECT_TRUE(isMainThread());
        events.push_back(Reachability::description(r.connection()));
    };
    monitor->whenUnreachable = [&](Reachability&) { events.push_back("down"); };
    int posted = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(
        ReachabilityChangedNotification, monitor.get(), nullptr, [&](const Notification&) { ++posted; });
    ASSERT_TRUE(monitor->startNotifier());
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(events, std::vector<std::string>{"WiFi"});

    Reachability::forceConnection(Reachability::Connection::unavailable);
    // Forcing the same state twice must add one "down", not two.
    Reachability::forceConnection(Reachability::Connection::unavailable);
    RunLoop::main().advance(Reachability::pollInterval * 3);
    EXPECT_EQ(events, (std::vector<std::string>{"WiFi", "down"}));

    Reachability::forceConnection(Reachability::Connection::cellular);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"WiFi", "down", "Cellular"}));
    // One notification for the first report and one for each of the two changes.
    EXPECT_EQ(posted, 3);
    NotificationCenter::defaultCenter().removeObserver(token);

    monitor->stopNotifier();
    // A real change after the stop, given three poll intervals to be noticed, must add nothing.
    Reachability::forceConnection(Reachability::Connection::unavailable);
    RunLoop::main().advance(Reachability::pollInterval * 3);
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(ReachabilityTest, ReleasedMonitorIsNeverCalled) {
    Reachability::forceConnection(Reachability::Connection::wifi);
    int calls = 0;
    {
        auto monitor = Reachability::make();
        monitor->whenReachable = [&](Reachability&) { ++calls; };
        // The monitor goes away at the end of this block, before the loop has run to deliver its
        // first report.
        monitor->startNotifier();
    }
    RunLoop::main().advance(Reachability::pollInterval * 2);
    Reachability::forceConnection(Reachability::Connection::unavailable);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, 0);
}

}  // namespace
