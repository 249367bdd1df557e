/*
 * Runs the service layer against a loopback server and temporary files, and checks both results
 * and console lines. Remote configuration is fetched asynchronously, so those tests pump the run
 * loop until a callback or event arrives. The receipt, connectivity and unzip tests read their
 * results straight after the call. The fixture gives each test empty folders and fresh shared
 * instances, and console lines count only while a ConsoleCapture is alive.
 */
#include "tests/Services/ServicesTestSupport.h"

#include "Platform/Cloud/CloudServices.h"
#include "Platform/Reachability/Reachability.h"
#include "Src/Services/AnalyticConfig.h"
#include "Src/Services/InternetChecker.h"
#include "Src/Services/RemoteConfigManager.h"
#include "Src/Services/Unzipper.h"

#include <cstdlib>
#include <filesystem>

namespace {

using ServiceSetupTest = ServicesTest;

// Writes into a vector owned by the test, so the order among several observers and the fetch
// callback can be compared in one list. The vector is held by reference and has to outlive the
// observer.
class Observer : public RemoteConfigManagerNotificationObserver {
public:
    explicit Observer(std::vector<std::string>& events, std::string name) : events_(events), name_(std::move(name)) {}
    void updateForRemoteConfig(bool isSucceed, const Notification* notification) override {
        // The events vector has no lock. It relies on notifications arriving on the main thread,
        // which is also where the test reads it.
        EXPECT_TRUE(isMainThread());
        EXPECT_EQ(notification, nullptr);
        events_.push_back(name_ + (isSucceed ? " ok" : " failed"));
    }

private:
    std::vector<std::string>& events_;
    std::string name_;
};

// Four registrations are made for three observers, one of which dies before the fetch. A dead
// observer is skipped, and one registered twice is told twice.
TEST_F(ServiceSetupTest, FetchUpdatesValuesAndTellsLiveObserversOnce) {
    LoopbackServer server;
    server.serve("/config.json", R"({"landing_tiles_version": 7, "ratio": 0.25})");
    // The address has to be in place before setup and fetch, because the fixture's own
    // configuration points at a bundled file instead of the server.
    configureDatabase("Catalogue/catalogue.json", server.url("/config.json"));
    ConsoleCapture console;
    auto& manager = RemoteConfigManager::shared();
    manager.setup();
    std::vector<std::string> events;
    auto first = std::make_shared<Observer>(events, "first");
    auto gone = std::make_shared<Observer>(events, "gone");
    auto twice = std::make_shared<Observer>(events, "twice");
    manager.addObserver(first);
    manager.addObserver(gone);
    manager.addObserver(twice);
    manager.addObserver(twice);
    // This drops the last strong reference the test holds. The manager must not keep the observer
    // alive, or "gone ok" would appear among the events.
    gone.reset();

    std::optional<bool> outcome;
    manager.fetch([&](bool ok) {
        outcome = ok;
        events.push_back("callback");
    });
    // Four events are one callback plus three notifications: "first" once and "twice" two times.
    ASSERT_TRUE(pumpUntil([&] { return events.size() == 4; }));
    // The fetch callback runs before the observers, which then follow in the order they were
    // added.
    EXPECT_EQ(events, (std::vector<std::string>{"callback", "first ok", "twice ok", "twice ok"}));
    EXPECT_TRUE(console.contains("Config fetched!"));
    EXPECT_TRUE(console.contains("RemoteConfig Key: landing_tiles_version, Value: 7"));
    EXPECT_TRUE(console.contains("RemoteConfig Key: ratio, Value: 0.25"));
    EXPECT_TRUE(console.contains("RemoteConfig Key: review_prompt_after_saves, Value: 1"));  // from the defaults

    manager.addObserver(first);  // drops the holder of the destroyed observer
    // The holders left are first, twice, twice and the newly added first. Without the clean-up in
    // addObserver the dead holder would make it five.
    EXPECT_EQ(manager.arrayOfObserverHolders().size(), 4u);
}

TEST_F(ServiceSetupTest, FailedFetchKeepsDefaultsAndSaysWhy) {
    LoopbackServer server;
    server.fail("/config.json", 503);
    server.serve("/text.json", "[not json");
    // One path answers with status 503 and the other with a body that is not JSON, so both a
    // transport failure and a parse failure have to end in the same way.
    for (const char* path : {"/config.json", "/text.json"}) {
        // Clears the values and instances of the previous round, so the second failure starts from
        // the defaults again.
        relaunch();
        configureDatabase("Catalogue/catalogue.json", server.url(path));
        ConsoleCapture console;
        std::optional<bool> outcome;
        RemoteConfigManager::shared().fetch([&](bool ok) { outcome = ok; });
        ASSERT_TRUE(pumpUntil([&] { return outcome.has_value(); }));
        EXPECT_FALSE(*outcome);
        EXPECT_TRUE(console.contains("Config not fetched"));
        // The capture is created anew in each round, so this demands exactly one error line per
        // failed fetch.
        EXPECT_EQ(console.count("Error "), 1);
        EXPECT_TRUE(console.contains("RemoteConfig Key: landing_tiles_version, Value: 1"));
    }
}

// Only the receipt's file name differs between the first two cases. A missing receipt selects the
// production list, just as an ordinary one does.
TEST_F(ServiceSetupTest, ServiceListFollowsTheReceipt) {
    const std::string folder = documents();
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {folder + "/sandboxReceipt", "CloudServices-Info"},
        {folder + "/receipt", "CloudServices-Info-Prod"},
        {std::nullopt, "CloudServices-Info-Prod"},
    };
    for (const auto& [receipt, list] : cases) {
        if (receipt)
            setenv("BRELLUM_STORE_RECEIPT", receipt->c_str(), 1);
        else
            unsetenv("BRELLUM_STORE_RECEIPT");
        EXPECT_EQ(AnalyticConfig::listName(), list);
    }
    // SetUp has already configured the cloud services. Without this reset, isConfigured() would be
    // true even if AnalyticConfig::configure() did nothing.
    CloudServices::resetForTesting();
    AnalyticConfig::configure();
    ASSERT_TRUE(CloudServices::isConfigured());
    EXPECT_TRUE(CloudServices::options().databaseURL->isFileURL());
}

TEST_F(ServiceSetupTest, InternetCheckerFollowsTheMonitor) {
    Reachability::forceConnection(Reachability::Connection::unavailable);
    EXPECT_FALSE(InternetChecker::shared().isConnected());
    Reachability::forceConnection(Reachability::Connection::cellular);
    EXPECT_TRUE(InternetChecker::shared().isConnected());
    Reachability::forceConnection(Reachability::Connection::wifi);
    EXPECT_TRUE(InternetChecker::shared().isConnected());
    // Ends the forced state, so that later tests do not inherit the wifi setting.
    Reachability::forceConnection(std::nullopt);
}

TEST_F(ServiceSetupTest, UnzipperReportsBeforeItsLine) {
    const std::string archive = documents() + "/pack/a.zip";
    std::filesystem::create_directories(documents() + "/pack");
    makeArchive(archive, {{"a.txt", "a"}}, Unzipper::password());
    ConsoleCapture console;
    // The second round extracts over the a.txt left by the first, so an existing target must not
    // turn into an error.
    for (int round = 0; round < 2; ++round) {
        Unzipper::unzip(URL::fileURL(archive), [&](bool ok) {
            EXPECT_TRUE(ok);
            Log::print("reported");
        });
    }
    // No run-loop pumping comes before this check: the callback and the log line must both have
    // happened by the time unzip returns, callback first.
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"reported", "Event: Unzip: unzipped successfully at: " + archive,
                                                         "reported", "Event: Unzip: unzipped successfully at: " + archive}));
    // Replaces the archive at the same path with one made under a different password, so
    // extraction has to fail and leave no b.txt behind.
    makeArchive(archive, {{"b.txt", "b"}}, "another-one");
    std::optional<bool> outcome;
    Unzipper::unzip(URL::fileURL(archive), [&](bool ok) { outcome = ok; });
    EXPECT_EQ(outcome, false);
    EXPECT_EQ(console.count("Event: Unzip:: error "), 1);
    EXPECT_FALSE(std::filesystem::exists(documents() + "/pack/b.txt"));
    // Looks through the lines of the successful and the failed runs alike, since an error message
    // could quote the password as easily as a success line.
    for (const auto& line : console.lines()) EXPECT_EQ(line.find(Unzipper::password()), std::string::npos);
}

}  // namespace
