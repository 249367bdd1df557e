/*
 * Checks the lists DataManager keeps for each type, which draw on three sources: built-in items,
 * files found under the documents folder and a remote JSON database. The tests lay out files,
 * flags and the database address first, and only then ask for DataManager::shared() and read the
 * lists. Remote answers arrive through the main run loop, so those tests pump it until a callback,
 * a list size or a server hit shows progress. Lists are compared as file names in order, which
 * checks the sorting too.
 */
#include "tests/Services/ServicesTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Src/Services/DataManager.h"
#include "Src/Services/MetaDataModel.h"
#include "Src/Services/PortraitMetaDataModel.h"
#include "Src/Services/SpiralMetaDataModel.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Creates the missing parent folders first, because opening an ofstream does not create them.
void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

std::vector<std::string> fileNames(const DataManager::Models& models) {
    std::vector<std::string> names;
    for (const auto& model : models) names.push_back(model->fileName());
    return names;
}

using DataManagerTest = ServicesTest;

TEST_F(DataManagerTest, FreshInstallationListsTheBuiltInItems) {
    auto& manager = DataManager::shared();
    // An empty optional means that the built-in item must have no category at all, which is not
    // the same as an empty text.
    const std::map<DataType, std::optional<std::string>> categories = {
        {DataType::DoubleExpo, std::nullopt}, {DataType::RemoveBackground, "Basic"},
        {DataType::Spiral, "Spiral"},         {DataType::Portrait, std::nullopt}};
    for (const auto& [type, category] : categories) {
        auto models = manager.modelsForType(type);
        ASSERT_EQ(models.size(), 1u) << rawValue(type);
        EXPECT_EQ(models[0]->categoryName, category);
        EXPECT_TRUE(models[0]->isProcessingFinished);
    }
}

TEST_F(DataManagerTest, ScanFindsUnpackedItems) {
    const fs::path docs = documents();
    touch(docs / "DoubleExpo/Sky/doubleExpo_3.jpg");
    touch(docs / "DoubleExpo/Sky/doubleExpo_2.jpg");
    // A folder inside a category counts as an entry too. Its name has no number, so it sorts with
    // the unnumbered items, after doubleExpo_demo.jpg.
    fs::create_directories(docs / "DoubleExpo/Sky/sub");
    touch(docs / "Spiral/Wings/Set 1/set_front.png");
    touch(docs / "Spiral/Wings/Set 1/set_back.png");
    touch(docs / "Spiral/Wings/Set 1/set_icon.png");
    // This name contains both icon and front. It is taken as the icon, and the item is left
    // without a front image.
    touch(docs / "Spiral/Wings/Other/icon_front.png");
    touch(docs / "Portrait/Frames/portraitAsset_3.png");
    touch(docs / "Portrait/Frames/portraitThumb3.png");
    // There is no portraitThumb4.png beside it, so this file makes no item.
    touch(docs / "Portrait/Frames/portraitAsset_4.png");

    auto& manager = DataManager::shared();
    EXPECT_EQ(fileNames(manager.modelsForType(DataType::DoubleExpo)),
              (std::vector<std::string>{"doubleExpo_demo.jpg", "sub", "doubleExpo_2.jpg", "doubleExpo_3.jpg"}));

    auto spirals = manager.modelsForType(DataType::Spiral);
    // One built-in item plus the two folders Set 1 and Other.
    ASSERT_EQ(spirals.size(), 3u);
    for (const auto& model : spirals) {
        auto spiral = std::dynamic_pointer_cast<SpiralMetaDataModel>(model);
        // The built-in item has the category Spiral and is passed over here.
        if (spiral->categoryName != "Wings") continue;
        if (spiral->fileName() == "set_icon.png") {
            EXPECT_EQ(spiral->frontImageUrl->lastPathComponent(), "set_front.png");
            EXPECT_EQ(spiral->backImageUrl->lastPathComponent(), "set_back.png");
        } else {
            EXPECT_EQ(spiral->fileName(), "icon_front.png");
            EXPECT_FALSE(spiral->frontImageUrl);
        }
    }

    auto portraits = manager.modelsForType(DataType::Portrait);
    ASSERT_EQ(portraits.size(), 2u);
    // The built-in item sorts first, so the scanned one is at index 1.
    auto scanned = std::dynamic_pointer_cast<PortraitMetaDataModel>(portraits[1]);
    EXPECT_EQ(scanned->assetUrl.lastPathComponent(), "portraitAsset_3.png");
    EXPECT_EQ(scanned->thumbUrl.lastPathComponent(), "portraitThumb3.png");
    EXPECT_EQ(scanned->categoryName, "Frames");
}

TEST_F(DataManagerTest, RemoteListIsReadOnceAndDeliveredSorted) {
    LoopbackServer server;
    // Of the five entries only a and b become items: c is flagged as already local below, d is no
    // dictionary, and the category of e leads out of the folder. With the built-in Basic_1.jpg
    // that makes three.
    server.serve("/db.json", R"({"RemoveBackground": {"Assets": {
        "a": {"contentUrl": ")" + server.url("/Basic_10.jpg.zip") + R"(", "categoryName": "Basic"},
        "b": {"contentUrl": ")" + server.url("/Basic_3.jpg.zip") + R"(", "categoryName": "Basic"},
        "c": {"contentUrl": ")" + server.url("/Basic_5.jpg.zip") + R"(", "categoryName": "Basic"},
        "d": "not a record",
        "e": {"contentUrl": ")" + server.url("/evil.jpg.zip") + R"(", "categoryName": "../x"}}}})");
    configureDatabase(server.url("/db.json"));
    // The flag must be set before the fetch, because it is looked up while the records are turned
    // into items.
    DataManager::userDefaults()->set(true, "RemoveBackground/isLocallyAvailable/" + server.url("/Basic_5.jpg.zip"));

    auto& manager = DataManager::shared();
    std::vector<DataManager::Models> answers;
    manager.setDataUpdateCallBack([&](DataManager::Models list) { answers.push_back(std::move(list)); },
                                  DataType::RemoveBackground);
    manager.fetchRemoteData(DataType::RemoveBackground);
    // The second call comes while the first is still under way, the third after its answer.
    // Neither may send a request or deliver the list again.
    manager.fetchRemoteData(DataType::RemoveBackground);
    ASSERT_TRUE(pumpUntil([&] { return !answers.empty(); }));
    manager.fetchRemoteData(DataType::RemoveBackground);
    RunLoop::main().runUntilIdle();

    EXPECT_EQ(server.hits("/db.json"), 1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(fileNames(answers[0]), (std::vector<std::string>{"Basic_1.jpg", "Basic_3.jpg", "Basic_10.jpg"}));
    // Index 1 is Basic_3.jpg from the database, which still has to be downloaded.
    EXPECT_FALSE(answers[0][1]->isProcessingFinished);
    EXPECT_EQ(manager.modelsForType(DataType::RemoveBackground).size(), 3u);
}

TEST_F(DataManagerTest, AnswerWithoutCallbackOnlyAddsItems) {
    LoopbackServer server;
    // Assets is an array here and an object in the test above; both forms are read.
    server.serve("/db.json", R"({"Portrait": {"Assets": [
        {"contentUrl": ")" + server.url("/portraitAsset_2.zip") + R"(", "categoryName": "Frames"}]}})");
    configureDatabase(server.url("/db.json"));
    auto& manager = DataManager::shared();
    manager.setDataUpdateCallBack(nullptr, DataType::Portrait);
    manager.fetchRemoteData(DataType::Portrait);
    // With no callback to wait for, the list itself is watched until the remote item joins the
    // built-in one.
    ASSERT_TRUE(pumpUntil([&] { return manager.modelsForType(DataType::Portrait).size() == 2; }));
}

TEST_F(DataManagerTest, BrokenDatabaseLeavesTheBuiltInItems) {
    LoopbackServer server;
    server.serve("/text", "this is not json");
    server.fail("/gone", 500);
    for (const char* path : {"/text", "/gone"}) {
        // Each path starts from a relaunch, so the second does not begin with the state the first
        // left behind. The address is set after it and before the manager is used.
        relaunch();
        configureDatabase(server.url(path));
        auto& manager = DataManager::shared();
        int calls = 0;
        manager.setDataUpdateCallBack([&](DataManager::Models) { ++calls; }, DataType::Spiral);
        manager.fetchRemoteData(DataType::Spiral);
        ASSERT_TRUE(pumpUntil([&] { return server.hits(path) == 1; }));
        // The hit only shows that the request has reached the server. The extra rounds give the
        // answer time to be handled, so that a wrongly sent callback would be counted.
        for (int i = 0; i < 20; ++i) RunLoop::main().runUntilIdle();
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(manager.modelsForType(DataType::Spiral).size(), 1u);
    }
}

}  // namespace
