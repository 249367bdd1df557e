// What minimising, restoring and focus changes of the desktop window tell the application.
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Host/HostLifecycle.h"
#include "Platform/UIKit/UIApplication.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Event = HostLifecycle::WindowEvent;

// Launches an application and records, in the order posted, the names of its four activity
// notifications while window events are replayed into it.
class HostLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        UIApplication::resetShared();
        application = UIApplication::shared();
        application->launch(nullptr);
        // Observing starts after launch, so what launching posts is not recorded. Each closure
        // keeps its own copy of the name, as the loop variable is gone by the time it runs.
        for (const auto& name : {UIApplicationDidBecomeActiveNotification, UIApplicationWillResignActiveNotification,
                                 UIApplicationDidEnterBackgroundNotification,
                                 UIApplicationWillEnterForegroundNotification})
            NotificationCenter::defaultCenter().addObserver(
                token, [this, name](const Notification&) { posted.push_back(name); }, name);
    }
    // The closures hold a pointer to this fixture, so they must be removed before it is destroyed.
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(token.get());
        UIApplication::resetShared();
    }

    // Each replay gets a new HostLifecycle but the same application, so it starts from whatever
    // state the previous replay left.
    std::vector<std::string> replay(const std::vector<Event>& events) {
        posted.clear();
        HostLifecycle lifecycle(*application);
        for (Event event : events) lifecycle.handle(event);
        return posted;
    }

    std::shared_ptr<UIApplication> application;
    // Only identifies the observer for removal; the number in it is not used.
    std::shared_ptr<int> token = std::make_shared<int>(0);
    std::vector<std::string> posted;
};

}  // namespace

TEST_F(HostLifecycleTest, MinimiseRestoreAndFocusPostInThePlatformsOrder) {
    const std::vector<std::string> roundTrip = {
        UIApplicationWillResignActiveNotification, UIApplicationDidEnterBackgroundNotification,
        UIApplicationWillEnterForegroundNotification, UIApplicationDidBecomeActiveNotification};
    struct Case {
        const char* what;
        std::vector<Event> events;
        std::vector<std::string> expected;
    };
    // Only the complete list is compared, so a case does not tell which event posted which name.
    // The last case expects nothing, because the application is already active.
    const std::vector<Case> cases = {
        {"minimised, then restored", {Event::focusLost, Event::minimized, Event::restored, Event::focusGained}, roundTrip},
        {"focus comes back before the restore", {Event::minimized, Event::focusLost, Event::focusGained, Event::restored},
         roundTrip},
        {"hidden and shown", {Event::hidden, Event::shown}, roundTrip},
        {"focus lost and regained", {Event::focusLost, Event::focusGained},
         {UIApplicationWillResignActiveNotification, UIApplicationDidBecomeActiveNotification}},
        {"shown and focused while active", {Event::shown, Event::focusGained, Event::restored}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replay(c.events), c.expected) << c.what;
        // Also the precondition of the next case, which expects to start from an active
        // application.
        EXPECT_EQ(application->applicationState(), UIApplicationState::active) << c.what;
    }
    // Half a round trip, left in the background. It comes last because the cases above need an
    // active start.
    replay({Event::focusLost, Event::minimized});
    EXPECT_EQ(application->applicationState(), UIApplicationState::background);
}
