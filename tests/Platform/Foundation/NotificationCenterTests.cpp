/*
 * Checks who hears a posted notification: observers tied to an object's lifetime, and block
 * observers held through a token. Posting calls observers without a queue before it returns, while
 * those with a queue hear it only when that queue runs. The center is shared by the process and
 * the callbacks refer to locals, so the tests remove live observers before they end.
 */
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

struct Observer {
    std::vector<std::string> heard;
};

}  // namespace

TEST(NotificationCenter, SelectorObserversAreHeldWeaklyAndRemovedByIdentity) {
    auto& center = NotificationCenter::defaultCenter();
    auto observer = std::make_shared<Observer>();
    // Captures the plain pointer, because a shared_ptr inside the callback would keep the observer
    // alive for as long as it is registered.
    auto callback = [raw = observer.get()](const Notification& n) { raw->heard.push_back(n.name); };
    center.addObserver(observer, callback, UIApplicationDidBecomeActiveNotification);
    center.addObserver(observer, callback, UIApplicationWillResignActiveNotification);

    center.post(UIApplicationDidBecomeActiveNotification);  // synchronous on the posting thread
    EXPECT_EQ(observer->heard, std::vector<std::string>{UIApplicationDidBecomeActiveNotification});
    // Ends one of the two registrations. Of the next two posts only the second is heard, which
    // brings the count from 1 to 2.
    center.removeObserver(observer.get(), UIApplicationDidBecomeActiveNotification);
    center.post(UIApplicationDidBecomeActiveNotification);
    center.post(UIApplicationWillResignActiveNotification);
    EXPECT_EQ(observer->heard.size(), 2u);
    // Without a name, every registration of this observer goes.
    center.removeObserver(observer.get());
    center.post(UIApplicationWillResignActiveNotification);
    EXPECT_EQ(observer->heard.size(), 2u);

    // A destroyed observer that never removed itself is simply not called.
    int calls = 0;
    auto shortLived = std::make_shared<Observer>();
    center.addObserver(shortLived, [&](const Notification&) { ++calls; }, UIApplicationWillTerminateNotification);
    // Drops the last owner; the center must not have kept the object alive.
    shortLived.reset();
    center.post(UIApplicationWillTerminateNotification);
    EXPECT_EQ(calls, 0);
}

TEST(NotificationCenter, BlockObserversFilterBySenderAndCanUseAQueue) {
    auto& center = NotificationCenter::defaultCenter();
    auto sender = std::make_shared<int>(1);
    std::vector<int> heard;
    auto filtered = center.addObserver("item.status", sender.get(), nullptr, [&](const Notification& n) {
        // The cast throws unless the value was stored as an int, so each post must pass one.
        heard.push_back(std::any_cast<int>(n.userInfo.at("value")));
    });
    std::atomic<bool> onMain{false};
    // No sender is given, so this observer accepts posts from both senders.
    auto queued = center.addObserver("item.status", nullptr, DispatchQueue::main(),
                                     [&](const Notification&) { onMain = isMainThread(); });

    center.post("item.status", std::make_shared<int>(2), {{"value", 5}});  // another sender
    center.post("item.status", sender, {{"value", 7}});
    // The 5 came from another sender and was filtered out; the 7 is there without running the
    // loop, as this observer has no queue.
    EXPECT_EQ(heard, std::vector<int>{7});
    EXPECT_FALSE(onMain.load());  // not before the main queue runs
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(onMain.load());

    center.removeObserver(filtered);
    center.removeObserver(queued);
    center.post("item.status", sender, {{"value", 9}});
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(heard, std::vector<int>{7});
}

TEST(NotificationCenter, AnObserverRemovedDuringAPostHearsNothingMore) {
    auto& center = NotificationCenter::defaultCenter();
    std::shared_ptr<NotificationObserverToken> second;
    int secondCalls = 0;
    // Captures second by reference because its token does not exist yet; it has to be assigned
    // before the post.
    auto first = center.addObserver("removal", nullptr, nullptr, [&](const Notification&) {
        center.removeObserver(second);
    });
    second = center.addObserver("removal", nullptr, nullptr, [&](const Notification&) { ++secondCalls; });
    center.post("removal");
    // Relies on observers being called in the order they were added, and on a removal taking
    // effect in a post already under way.
    EXPECT_EQ(secondCalls, 0);
    center.removeObserver(first);
}
