/*
 * Checks how a catalogue record, a dictionary with contentUrl and categoryName, turns into an item
 * of one of the kinds, and which records are turned away. Each test calls make and then compares
 * the names, paths and keys that the item derived from the address. Making an item also creates
 * its category folder on disk, so several tests look at the folders as well as at the result. The
 * last two tests cover the number taken from a file name and the list order built on it.
 */
#include "tests/Services/ServicesTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Src/Services/DataManager.h"
#include "Src/Services/DoubleExpoMetaDataModel.h"
#include "Src/Services/PortraitMetaDataModel.h"
#include "Src/Services/RemoveBackgroundMetaDataModel.h"
#include "Src/Services/SpiralMetaDataModel.h"

#include <filesystem>

namespace {

// The category is a PropertyList::Value and not a string, so that a test can also pass a number
// and get a record of the wrong type.
PropertyList::Dictionary record(const std::string& address, PropertyList::Value category = "Cat") {
    return {{"contentUrl", address}, {"categoryName", std::move(category)}};
}

using CatalogueItemTest = ServicesTest;

TEST_F(CatalogueItemTest, DataTypeRawValues) {
    EXPECT_EQ(dataTypeFromRawValue("Spiral"), DataType::Spiral);
    EXPECT_EQ(dataTypeFromRawValue("RemoveBackground"), DataType::RemoveBackground);
    // Matching is exact: another case, a trailing space or a plural gives no type.
    for (const char* wrong : {"spiral", "Spiral ", "", "Portraits"}) EXPECT_FALSE(dataTypeFromRawValue(wrong)) << wrong;
    for (DataType type : allDataTypes) EXPECT_EQ(dataTypeFromRawValue(rawValue(type)), type);
}

TEST_F(CatalogueItemTest, RecordAddressIsEncodedOnceMore) {
    auto item = DoubleExpoMetaDataModel::make(record("http://h/a b/x%2Fy.jpg.zip"));
    ASSERT_TRUE(item);
    // The address is taken as unencoded text. The space becomes %20, and the percent sign of the
    // %2F already there becomes %25, which gives %252F.
    EXPECT_EQ(item->serverURL->absoluteString(), "http://h/a%20b/x%252Fy.jpg.zip");
    // The key holds the encoded address, so code that sets the flag must build it from serverURL
    // and not from the text in the record.
    EXPECT_EQ(*item->isLocallyAvailableKey(), "DoubleExpo/isLocallyAvailable/http://h/a%20b/x%252Fy.jpg.zip");
    EXPECT_FALSE(item->isProcessingFinished);
    EXPECT_TRUE(item->downloader);
    EXPECT_EQ(item->categoryName, "Cat");
}

TEST_F(CatalogueItemTest, KindsNameTheirFiles) {
    const std::string base = DataManager::directoryURL(DataType::Spiral).path();
    auto spiral = SpiralMetaDataModel::make(record("http://h/packs/Gold Swirl 2.zip", "Spiral"));
    ASSERT_TRUE(spiral);
    // The folder keeps the archive's name, Gold Swirl 2, while the files inside are expected in
    // lower case with underscores for spaces.
    EXPECT_EQ(spiral->frontImageUrl->path(), base + "/Spiral/Gold Swirl 2/gold_swirl_2_front.png");
    EXPECT_EQ(spiral->backImageUrl->path(), base + "/Spiral/Gold Swirl 2/gold_swirl_2_back.png");
    EXPECT_EQ(spiral->fileName(), "gold_swirl_2_icon.png");
    EXPECT_EQ(spiral->zipSavingUrl->path(), base + "/Spiral/Gold Swirl 2.zip");
    // The category folder exists as soon as the item is made, before any download.
    EXPECT_TRUE(std::filesystem::is_directory(base + "/Spiral"));

    auto portrait = PortraitMetaDataModel::make(record("http://h/portraitAsset_3.zip"));
    ASSERT_TRUE(portrait);
    EXPECT_EQ(portrait->assetUrl.lastPathComponent(), "portraitAsset_3.png");
    EXPECT_EQ(portrait->thumbUrl.lastPathComponent(), "portraitThumb3.png");
    auto lower = PortraitMetaDataModel::make(record("http://h/portraitasset_3.zip"));
    // The thumb name comes from swapping Asset_ for Thumb, and the case counts. With
    // portraitasset_3 nothing is swapped, so both addresses are the same.
    EXPECT_EQ(lower->thumbUrl, lower->assetUrl);

    auto background = RemoveBackgroundMetaDataModel::make(record("http://h/pack.tar.gz"));
    ASSERT_TRUE(background);
    // The last four characters are cut whatever they are: pack.tar.gz loses r.gz and leaves
    // pack.ta. The archive name then gets .zip added to that remainder.
    EXPECT_EQ(background->fileName(), "pack.ta");
    EXPECT_EQ(background->zipSavingUrl->lastPathComponent(), "pack.ta.zip");
}

// A record has to be refused before its folder is created. The short names follow from cutting
// four characters: .zip leaves nothing, abc has too few, and ..abcd leaves the parent folder's
// name.
TEST_F(CatalogueItemTest, UnusableRecordsMakeNoItemAndNoFolder) {
    const std::vector<PropertyList::Dictionary> records = {
        {{"categoryName", "Cat"}},                                  // no address
        {{"contentUrl", 5}, {"categoryName", "Cat"}},               // address is no text
        {{"contentUrl", "http://h/a.jpg.zip"}},                     // no category
        record("http://h/a.jpg.zip", 7),                            // category is no text
        record("http://h/a.jpg.zip", "../Evil"),                    // category leaves the folder
        record("http://h/a.jpg.zip", "a/b"),
        record("http://h/a.jpg.zip", ".."),
        record("http://h/a.jpg.zip", "a\\b"),
        record("http://h/.zip"),                                    // item name too short
        record("http://h/abc"),
        record("http://h/..abcd"),                                  // item name is ".."
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_FALSE(DoubleExpoMetaDataModel::make(records[i])) << i;
        EXPECT_FALSE(SpiralMetaDataModel::make(records[i])) << i;
    }
    EXPECT_FALSE(std::filesystem::exists(DataManager::directoryURL(DataType::DoubleExpo).path()));
    // This is where ../Evil would end up if it were appended to the folder of the type.
    EXPECT_FALSE(std::filesystem::exists(documents() + "/Evil"));
}

TEST_F(CatalogueItemTest, BaseRecordWithoutTextCategoryHasNoCategory) {
    // makeRecord is more lenient than the make of the kinds: a category that is no text is left
    // empty instead of costing the item.
    auto item = MetaDataModel::makeRecord(record("http://h/a.zip", 3), DataType::Portrait);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->categoryName);
    EXPECT_EQ(item->fileName(), "");
}

TEST_F(CatalogueItemTest, FlaggedRecordMakesNoItemButItsFolder) {
    auto item = DoubleExpoMetaDataModel::make(record("http://h/a.jpg.zip", "Sky"));
    ASSERT_TRUE(item);
    DataManager::userDefaults()->set(true, *item->isLocallyAvailableKey());
    // The first make has already created the folder. Without removing it, the last check would
    // pass even if the flagged record created nothing.
    std::filesystem::remove_all(DataManager::directoryURL(DataType::DoubleExpo).path());
    EXPECT_FALSE(DoubleExpoMetaDataModel::make(record("http://h/a.jpg.zip", "Sky")));
    EXPECT_TRUE(std::filesystem::is_directory(DataManager::directoryURL(DataType::DoubleExpo).path() + "/Sky"));
}

TEST_F(CatalogueItemTest, LocalItemsAreFinishedAndDoNothing) {
    auto item = SpiralMetaDataModel::make(std::nullopt, std::nullopt, std::nullopt, std::string("Wings"));
    EXPECT_TRUE(item->isProcessingFinished);
    EXPECT_FALSE(item->fileUrl);
    EXPECT_EQ(item->fileName(), "");
    int calls = 0;
    item->downloadCompletion = [&](bool) { ++calls; };
    item->download();
    // Queued work gets its chance to run, so a completion that came late would still be counted.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, 0);
}

// The digits of one word separated by spaces are joined, so a1b2 gives 12, and the first word with
// a usable number wins, so Basic 2 final9 gives 2. Twenty nines do not fit into 64 bits, so that
// word is passed over and 7 is found.
TEST_F(CatalogueItemTest, NumberInFileName) {
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"spiral_1_icon.png", 1},  {"portraitThumb12.png", 12}, {"a1b2.png", 12},
        {"Basic 2 final9.jpg", 2}, {"doubleExpo_demo.jpg", std::nullopt}, {"", std::nullopt},
        {"x 99999999999999999999 7", 7}, {"  3  ", 3},
    };
    for (const auto& [name, number] : cases) EXPECT_EQ(numberInFileName(name), number) << name;
}

// Numbers compare by value, so 10 comes after 5. Among equal numbers the name decides: x5 is put
// in before a5 and comes out after it.
TEST_F(CatalogueItemTest, SortIsAscendingByNumberWithUnnumberedFirst) {
    auto item = [](const std::string& name) {
        return std::static_pointer_cast<MetaDataModel>(
            RemoveBackgroundMetaDataModel::make(URL::fileURL("/p/" + name), std::nullopt));
    };
    DataManager::Models models = {item("Basic_10.jpg"), item("x5.png"), item("demo.jpg"), item("Basic_2.jpg"),
                                  item("a5.png"),       item("Basic_1.jpg"), item("other.jpg")};
    DataManager::sortModels(models);
    std::vector<std::string> names;
    for (const auto& model : models) names.push_back(model->fileName());
    EXPECT_EQ(names, (std::vector<std::string>{"demo.jpg", "other.jpg", "Basic_1.jpg", "Basic_2.jpg", "a5.png",
                                               "x5.png", "Basic_10.jpg"}));
}

}  // namespace
