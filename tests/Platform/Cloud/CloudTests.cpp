/*
 * Runs the database and remote config services against JSON files in a temporary folder, so no
 * network is needed. A test writes its documents through configure, which also points the services
 * at them, and then reads through the public calls. Answers come back by callback, so the helpers
 * pump the run loop until one arrives and hand back a plain value.
 */
#include "Platform/Cloud/CloudServices.h"
#include "Platform/Cloud/Database.h"
#include "Platform/Cloud/RemoteConfig.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/RunLoop.h"
#include "tests/Support/RunLoopPump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class CloudTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().useManualClock(true);
        // The space in the folder name makes the tests cover paths that contain one.
        folder = fs::path(std::getenv("BRELLUM_HOME")) / "cloud folder";
        fs::create_directories(folder);
    }
    // The services are shared between tests, so both are reset to keep one test's options and
    // fetched values out of the next.
    void TearDown() override {
        RemoteConfig::resetForTesting();
        CloudServices::resetForTesting();
    }
    void configure(const std::string& document, const std::string& config = "{}") {
        // The streams are temporaries, closed at the end of their statements, so both files are
        // complete before the services are configured.
        std::ofstream(folder / "db.json") << document;
        std::ofstream(folder / "config.json") << config;
        CloudServices::configure(*CloudOptions::fromDictionary({
            {CloudOptions::databaseURLKey, (folder / "db.json").string()},
            {CloudOptions::remoteConfigURLKey, (folder / "config.json").string()},
        }));
    }
    // Turns an asynchronous read into a plain call. The callbacks write to locals, so the pump has
    // to see one of them before returning. A failed read gives an empty result, with the error in
    // failure if the caller asked for it.
    std::optional<DataSnapshot> read(const std::string& path, std::optional<DatabaseError>* failure = nullptr) {
        std::optional<DataSnapshot> snapshot;
        bool done = false;
        Database::database().reference()->child(path)->observeSingleEvent(
            DataEventType::value,
            [&](const DataSnapshot& value) {
                EXPECT_TRUE(isMainThread());
                snapshot = value;
                done = true;
            },
            [&](const DatabaseError& error) {
                if (failure) *failure = error;
                done = true;
            });
        EXPECT_TRUE(pumpRunLoopUntil([&] { return done; }));
        return snapshot;
    }
    fs::path folder;
};

TEST_F(CloudTest, ReadsNodesByPathWithChildren) {
    configure(R"({"Spiral": {"Assets": {"b": {"contentUrl": "{documentFolder}/a b.zip", "n": null},
                                        "a": [1, 2.5, true]}}, "Top": "text"})");
    auto assets = read("Spiral/Assets");
    ASSERT_TRUE(assets && assets->exists());
    EXPECT_EQ(assets->key(), "Assets");
    // Children come sorted by key: a is first although the document lists b first.
    auto children = assets->children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].key(), "a");
    EXPECT_EQ(children[0].childrenCount(), 3u);
    const auto* record = children[1].value()->dictionary();
    ASSERT_NE(record, nullptr);
    // The folder placeholder becomes a file address, with the space left as it is, and the null
    // entry is dropped from the record.
    EXPECT_EQ(*record->at("contentUrl").string(), "file://" + folder.string() + "/a b.zip");
    EXPECT_EQ(record->count("n"), 0u);

    EXPECT_EQ(*read("Top")->value()->string(), "text");
    // A missing node is not an error: a snapshot still arrives and says that it does not exist.
    // Below, an array element is reached by its index as a path step.
    EXPECT_FALSE(read("Missing/Node")->exists());
    EXPECT_EQ(*read("Spiral/Assets/a/1")->value()->real(), 2.5);
}

// Broken JSON, an empty document and a deleted file must all reach the error callback, with no
// snapshot delivered.
TEST_F(CloudTest, UnreadableDocumentsFail) {
    for (const char* document : {"{not json", ""}) {
        configure(document);
        std::optional<DatabaseError> failure;
        EXPECT_FALSE(read("Spiral", &failure));
        EXPECT_TRUE(failure);
    }
    fs::remove(folder / "db.json");
    std::optional<DatabaseError> failure;
    EXPECT_FALSE(read("Spiral", &failure));
    EXPECT_TRUE(failure);
}

TEST_F(CloudTest, ServiceAddressesResolve) {
    EXPECT_EQ(resolveServiceAddress("http://h/db.json")->absoluteString(), "http://h/db.json");
    EXPECT_TRUE(resolveServiceAddress("/abs/db.json")->isFileURL());
    EXPECT_TRUE(resolveServiceAddress("Catalogue/db.json")->isFileURL());
    EXPECT_FALSE(resolveServiceAddress(""));
    EXPECT_FALSE(CloudOptions::contentsOfFile((folder / "missing.plist").string()));
}

// Fetched values stay aside until activate, and until then the defaults answer. Keys without a
// fetched value, such as d, keep their default afterwards.
TEST_F(CloudTest, RemoteConfigFetchActivateAndThrottle) {
    configure("{}", R"({"a": 3, "b": "0.5", "c": true})");
    auto config = RemoteConfig::remoteConfig();
    config->setDefaults(PropertyList::Dictionary{{"a", 1}, {"d", "x"}});
    EXPECT_EQ(config->configValue("a").numberDescription(), "1");

    auto fetch = [&](double expiration) {
        std::optional<RemoteConfigFetchStatus> status;
        config->fetch(expiration, [&](RemoteConfigFetchStatus s, const std::optional<RemoteConfigError>&) { status = s; });
        EXPECT_TRUE(pumpRunLoopUntil([&] { return status.has_value(); }));
        return status.value_or(RemoteConfigFetchStatus::noFetchYet);
    };
    EXPECT_EQ(fetch(0), RemoteConfigFetchStatus::success);
    EXPECT_EQ(config->configValue("a").numberDescription(), "1");  // not active yet
    EXPECT_TRUE(config->activate());
    EXPECT_EQ(config->configValue("a").numberDescription(), "3");
    EXPECT_EQ(config->configValue("b").numberDescription(), "0.5");
    EXPECT_TRUE(config->configValue("c").boolValue());
    EXPECT_EQ(config->allKeys(), (std::set<std::string>{"a", "b", "c", "d"}));

    std::ofstream(folder / "config.json") << R"({"a": 9})";
    // The file already holds 9, but the last fetch is younger than 3600 s, so this one succeeds
    // without reading it and leaves activate nothing to apply. An expiration of 0 forces the read.
    EXPECT_EQ(fetch(3600), RemoteConfigFetchStatus::success);  // within the expiration: nothing fetched
    EXPECT_FALSE(config->activate());
    EXPECT_EQ(fetch(0), RemoteConfigFetchStatus::success);
    EXPECT_TRUE(config->activate());
    EXPECT_EQ(config->configValue("a").numberDescription(), "9");
}

}  // namespace
