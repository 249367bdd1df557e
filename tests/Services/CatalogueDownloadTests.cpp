/*
 * Drives catalogue items through listing, download, unpacking and relaunch, using a local server
 * for failures and interruptions and the shipped listing for offline use. A test points the
 * database at its listing where it needs one, gets the items through fetchList, sets a completion
 * and starts the download. Callbacks arrive while the main run loop is pumped, so each wait is a
 * pump with a condition. Afterwards the item's state, the files on disk and the stored
 * availability flag are checked against each other, since all three must agree for a pack to be
 * found at the next launch.
 */
#include "tests/Services/ServicesTestSupport.h"
#include "tests/Support/RunLoopPump.h"

#include "Platform/Cloud/Database.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Src/Services/DataManager.h"
#include "Src/Services/Downloader.h"
#include "Src/Services/RemoveBackgroundMetaDataModel.h"
#include "Src/Services/SpiralMetaDataModel.h"
#include "Src/Services/Unzipper.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

namespace fs = std::filesystem;

namespace {

using CatalogueDownloadTest = ServicesTest;

std::string bundleArchive(const std::string& name) {
    return readFile(Bundle::main().resourcePath() + "/Catalogue/Archives/" + name);
}

// Turns the callback interface into a plain call. The callback is set before the fetch so that
// even an immediate answer is caught. On a timeout the expectation fails and an empty list is
// returned, so callers should check the size before indexing.
DataManager::Models fetchList(DataType type) {
    std::optional<DataManager::Models> answer;
    DataManager::shared().setDataUpdateCallBack([&](DataManager::Models list) { answer = std::move(list); }, type);
    DataManager::shared().fetchRemoteData(type);
    EXPECT_TRUE(pumpUntil([&] { return answer.has_value(); }));
    return answer.value_or(DataManager::Models{});
}

// The whole road of a content pack: listed remotely, suspended by the background, resumed,
// unpacked, flagged, and found on disk at the next launch.
TEST_F(CatalogueDownloadTest, SpiralPackDownloadsAndIsListedAfterRelaunch) {
    LoopbackServer server;
    const std::string address = server.url("/packs/Border 2.zip");
    // The stalled reply delivers part of the archive and then holds the rest until release(),
    // which keeps the download open long enough to send it to the background.
    server.stall("/packs/Border 2.zip", bundleArchive("Border 2.zip"));
    server.serve("/db.json", R"({"Spiral": {"Assets": {"x": {"contentUrl": ")" + address +
                                 R"(", "categoryName": "Spiral"}}}})");
    configureDatabase(server.url("/db.json"));

    auto list = fetchList(DataType::Spiral);
    // The built-in item comes first and the listed record second.
    ASSERT_EQ(list.size(), 2u);
    auto item = std::dynamic_pointer_cast<SpiralMetaDataModel>(list[1]);
    ASSERT_TRUE(item && !item->isProcessingFinished);

    // Every completion is kept in order, because this item answers twice: once when suspended and
    // once when done.
    std::vector<bool> outcomes;
    std::vector<bool> finishedInsideCallback;
    item->download();
    item->downloadCompletion = [&](bool ok) {
        outcomes.push_back(ok);
        // Records the flag as it stands inside the callback. On success it is still false there
        // and turns true only afterwards, so code in a completion must rely on the ok argument.
        finishedInsideCallback.push_back(item->isProcessingFinished);
    };
    // Waits until data is really flowing. Otherwise the background notification could come before
    // there is a transfer to interrupt.
    ASSERT_TRUE(pumpUntil([&] { return item->downloader->lastDownloadProgress() > 0.3f; }));
    NotificationCenter::defaultCenter().post(UIApplicationDidEnterBackgroundNotification);
    ASSERT_TRUE(pumpUntil([&] { return outcomes.size() == 1; }));
    EXPECT_EQ(outcomes, std::vector<bool>{false});

    // The server is released before the app returns to the foreground, so the resumed transfer can
    // run to its end.
    server.release();
    NotificationCenter::defaultCenter().post(UIApplicationWillEnterForegroundNotification);
    ASSERT_TRUE(pumpUntil([&] { return outcomes.size() == 2; }));
    EXPECT_EQ(outcomes, (std::vector<bool>{false, true}));
    EXPECT_EQ(finishedInsideCallback.back(), false);
    EXPECT_TRUE(item->isProcessingFinished);
    // Success drops the downloader and deletes the archive, leaving only the unpacked files.
    EXPECT_FALSE(item->downloader);
    EXPECT_FALSE(fs::exists(DataManager::directoryURL(DataType::Spiral).path() + "/Spiral/Border 2.zip"));
    EXPECT_TRUE(fs::exists(item->frontImageUrl->path()));
    EXPECT_TRUE(fs::exists(item->thumbUrl->path()));
    EXPECT_TRUE(DataManager::userDefaults()->boolForKey(*item->isLocallyAvailableKey()));
    // The test lets go of its items before the relaunch, so what is listed next comes from disk
    // and the stored flag.
    item.reset();
    list.clear();

    relaunch();
    auto spirals = DataManager::shared().modelsForType(DataType::Spiral);
    ASSERT_EQ(spirals.size(), 2u);
    EXPECT_EQ(spirals[0]->fileName(), "spiral_1_icon.png");
    EXPECT_EQ(spirals[1]->fileName(), "border_2_icon.png");
    EXPECT_TRUE(spirals[1]->isProcessingFinished);
    // The record is declined now: its files are listed from disk instead.
    EXPECT_EQ(fetchList(DataType::Spiral).size(), 2u);
}

TEST_F(CatalogueDownloadTest, WrongPasswordFailsWithoutFilesOrFlag) {
    LoopbackServer server;
    const std::string address = server.url("/Basic_7.jpg.zip");
    const fs::path scratch = fs::path(documents()) / "scratch.zip";
    // The archive is built in a scratch file, served from memory, and the file is removed so that
    // nothing of it stays in the documents folder.
    server.serve("/Basic_7.jpg.zip", makeArchive(scratch.string(), {{"Basic_7.jpg", "picture"}}, "not-the-pass"));
    fs::remove(scratch);
    server.serve("/db.json", R"({"RemoveBackground": {"Assets": [{"contentUrl": ")" + address +
                                 R"(", "categoryName": "Basic"}]}})");
    configureDatabase(server.url("/db.json"));
    auto list = fetchList(DataType::RemoveBackground);
    ASSERT_EQ(list.size(), 2u);
    auto item = list[1];
    std::vector<bool> outcomes;
    item->downloadCompletion = [&](bool ok) { outcomes.push_back(ok); };
    item->download();
    ASSERT_TRUE(pumpUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    const fs::path category = DataManager::directoryURL(DataType::RemoveBackground).path() + "/Basic";
    // is_empty throws for a path that does not exist, so this also requires the category folder to
    // be there. Neither the archive nor a partly unpacked picture may remain.
    EXPECT_TRUE(fs::is_empty(category));
    EXPECT_FALSE(DataManager::userDefaults()->boolForKey(*item->isLocallyAvailableKey()));
    EXPECT_FALSE(item->isProcessingFinished);
    // Unlike after a success, the downloader is kept when unpacking fails.
    EXPECT_TRUE(item->downloader);
}

TEST_F(CatalogueDownloadTest, ReleasedItemStillDeletesItsArchive) {
    LoopbackServer server;
    const std::string address = server.url("/Basic_8.jpg.zip");
    const fs::path category = DataManager::directoryURL(DataType::RemoveBackground).path() + "/Basic";
    fs::create_directories(category);
    server.serve("/Basic_8.jpg.zip", makeArchive((category / "scratch.zip").string(), {{"Basic_8.jpg", "picture"}},
                                                 Unzipper::password()));
    // With the scratch file gone, whatever appears in the category folder was put there by the
    // download.
    fs::remove(category / "scratch.zip");
    auto item = RemoveBackgroundMetaDataModel::make(
        PropertyList::Dictionary{{"contentUrl", address}, {"categoryName", "Basic"}});
    ASSERT_TRUE(item);
    // The key is copied now because the item is gone by the time the flag is checked.
    const std::string key = *item->isLocallyAvailableKey();
    bool called = false;
    item->downloadCompletion = [&](bool) { called = true; };
    item->download();
    // Drops the test's only reference while the download is running. The unpacking and the
    // deletion of the archive must go on without the item, while the completion and the flag,
    // which belong to it, must not happen.
    item.reset();
    // The picture exists before the archive is deleted, so waiting for the picture alone could
    // stop too early.
    ASSERT_TRUE(pumpUntil([&] {
        return fs::exists(category / "Basic_8.jpg") && !fs::exists(category / "Basic_8.jpg.zip");
    }));
    // Lets everything still queued run first, so that a late completion would be noticed.
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(called);
    EXPECT_FALSE(DataManager::userDefaults()->boolForKey(key));
}

// Uses the shipped listing, with no server set up. For backgrounds the expected 30 is the built-in
// item, the first archive and 7 * 4 = 28 more.
TEST_F(CatalogueDownloadTest, ShippedCatalogueWorksOffline) {
    auto list = fetchList(DataType::DoubleExpo);
    // The built-in overlay, then the listed ones; the drawn overlays join the first archive.
    ASSERT_GE(list.size(), 2u);
    std::optional<bool> outcome;
    list[1]->downloadCompletion = [&](bool ok) { outcome = ok; };
    list[1]->download();
    ASSERT_TRUE(pumpUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(*outcome);
    EXPECT_TRUE(list[1]->isProcessingFinished);
    // The built-in item and the shipped listing of each kind: backgrounds are the first archive and
    // four more in each of the seven categories.
    for (const auto& [type, count] : std::vector<std::pair<DataType, std::size_t>>{
             {DataType::Spiral, 17}, {DataType::Portrait, 6}, {DataType::RemoveBackground, 30}})
        EXPECT_EQ(fetchList(type).size(), count) << rawValue(type);

    std::optional<std::string> modelLocation;
    Database::database().reference()->child("InpaintingModelLocation")->observeSingleEvent(
        DataEventType::value, [&](const DataSnapshot& snapshot) {
            // A missing or non-string value still fills the optional, so the wait ends and the
            // address check below reports the problem instead of a timeout.
            modelLocation = snapshot.value() && snapshot.value()->string() ? *snapshot.value()->string() : "";
        });
    ASSERT_TRUE(pumpUntil([&] { return modelLocation.has_value(); }));
    auto address = URL::string(*modelLocation);
    ASSERT_TRUE(address && address->isFileURL());
    EXPECT_TRUE(fs::is_regular_file(address->path()));
}

// Every archive the shipped listing names is made by the build, opens with the password setting
// and unpacks into an item that is ready: the pickers are full offline.
TEST_F(CatalogueDownloadTest, EveryShippedArchiveUnpacksOffline) {
    for (DataType type : {DataType::DoubleExpo, DataType::Spiral, DataType::Portrait, DataType::RemoveBackground}) {
        // Keyed by archive name, so a failure can say which archive it was. Each completion holds
        // a reference to its entry, which works because inserting into a std::map never moves
        // existing entries.
        std::map<std::string, std::optional<bool>> outcomes;
        DataManager::Models list = fetchList(type);
        for (const auto& item : list) {
            if (item->isProcessingFinished) continue;  // the built-in item
            ASSERT_TRUE(item->serverURL && item->serverURL->isFileURL()) << rawValue(type);
            std::optional<bool>& outcome = outcomes[item->serverURL->lastPathComponent()];
            item->downloadCompletion = [&outcome](bool ok) { outcome = ok; };
            item->download();
        }
        // all_of is true for an empty map, so without this check a listing with no downloads would
        // pass unnoticed.
        EXPECT_FALSE(outcomes.empty()) << rawValue(type);
        const auto allAnswered = [&] {
            return std::all_of(outcomes.begin(), outcomes.end(),
                               [](const auto& entry) { return entry.second.has_value(); });
        };
        // A generous guard against a hang: a sanitized build unpacks a few megabytes here.
        ASSERT_TRUE(pumpRunLoopUntil(allAnswered, 120)) << rawValue(type);
        for (const auto& [archive, outcome] : outcomes) EXPECT_TRUE(*outcome) << archive;
        for (const auto& item : list) EXPECT_TRUE(item->isProcessingFinished) << item->fileName();
    }
}

}  // namespace
