/*
 * Keeps the items of all kinds in one list and hands out sorted copies of a single kind. The
 * constructor fills the list from the bundle and the documents folder; fetchRemoteData() later
 * asks the database, and receive() appends the answer and calls the kind's callback. Register the
 * callback before fetching, because it is looked up when the answer arrives and the request is not
 * repeated. The mutexes guard the shared instance and the defaults suite, not the list itself.
 */
#include "Src/Services/DataManager.h"

#include "Platform/Cloud/Database.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Src/Services/DoubleExpoMetaDataModel.h"
#include "Src/Services/PortraitMetaDataModel.h"
#include "Src/Services/RemoveBackgroundMetaDataModel.h"
#include "Src/Services/SpiralMetaDataModel.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <tuple>

namespace {

// The constructor runs inside shared() with sharedMutex held. The suite has its own mutex, so code
// reached from the constructor may call userDefaults() without a deadlock, but it must not call
// shared().
std::mutex sharedMutex;
std::unique_ptr<DataManager> sharedManager;
std::mutex suiteMutex;
std::shared_ptr<UserDefaults> sharedSuite;

URL bundleFile(const std::string& name) {
    auto url = Bundle::main().urlForResource(name, "");
    if (!url) fatalError("Missing built-in content picture " + name);
    return *url;
}

// Entry names of a folder; nothing when it cannot be listed.
std::vector<std::string> entriesOf(const URL& folder) {
    return FileManager::defaultManager().contentsOfDirectory(folder.path()).value_or(std::vector<std::string>{});
}

// Expects decimal digits only, which the caller has filtered out of the name. Empty or overflowing
// input gives no number.
std::optional<std::int64_t> parseDigits(const std::string& digits) {
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : digits) {
        const int digit = c - '0';
        // Tests before multiplying, since signed overflow is undefined. With value
        // 922337203685477580 the digit 7 still passes and gives the largest 64-bit number, while 8
        // lowers the bound to 922337203685477579 and is refused.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

// Digits within one piece are joined even when other characters part them: "Asset 12.png" gives
// 12, but "a_1.mp4" gives 14. A piece whose digits overflow is passed over like one without
// digits, and the next piece is tried.
std::optional<std::int64_t> numberInFileName(const std::string& name) {
    std::size_t start = 0;
    while (start < name.size()) {
        std::size_t space = name.find(' ', start);
        if (space == std::string::npos) space = name.size();
        std::string digits;
        for (std::size_t i = start; i < space; ++i)
            if (name[i] >= '0' && name[i] <= '9') digits.push_back(name[i]);
        if (auto number = parseDigits(digits)) return number;
        // After the last piece this lands one past the end of the name, which ends the loop.
        start = space + 1;
    }
    return std::nullopt;
}

DataManager& DataManager::shared() {
    std::lock_guard<std::mutex> lock(sharedMutex);
    if (!sharedManager) sharedManager = std::make_unique<DataManager>();
    return *sharedManager;
}

void DataManager::resetForTesting() {
    // Declared before the locks, so the old instance is destroyed after both mutexes are released
    // and its destruction cannot block on them.
    std::unique_ptr<DataManager> manager;
    {
        std::lock_guard<std::mutex> lock(sharedMutex);
        manager = std::move(sharedManager);
    }
    std::lock_guard<std::mutex> lock(suiteMutex);
    sharedSuite.reset();
}

std::shared_ptr<UserDefaults> DataManager::userDefaults() {
    std::lock_guard<std::mutex> lock(suiteMutex);
    if (!sharedSuite) {
        sharedSuite = UserDefaults::suite("DataManager");
        if (!sharedSuite) fatalError("Cannot create the DataManager defaults suite");
    }
    return sharedSuite;
}

URL DataManager::directoryURL(DataType type) {
    const auto folders = FileManager::defaultManager().urls(SearchPathDirectory::documentDirectory);
    if (folders.empty()) fatalError("No documents folder");
    return folders.front().appendingPathComponent(rawValue(type), true);
}

DataManager::DataManager() : dbRef_(Database::database().reference()) {
    // Runs while the catalogue is being created, so the folder scans are complete before anyone
    // can ask for a list.
    addBuiltInItems();
    for (DataType type : allDataTypes) isFetchingStarted_[type] = false;
}

// Each kind's built-in item goes in before its scanned ones. The stable sort keeps that order
// among names without a number, so the built-in one stays ahead there.
void DataManager::addBuiltInItems() {
    models_.push_back(DoubleExpoMetaDataModel::make(bundleFile("doubleExpo_demo.jpg"), std::nullopt));
    scanFlatKind(DataType::DoubleExpo);
    models_.push_back(RemoveBackgroundMetaDataModel::make(bundleFile("Basic_1.jpg"), std::string("Basic")));
    scanFlatKind(DataType::RemoveBackground);
    models_.push_back(SpiralMetaDataModel::make(bundleFile("spiral_1_front.png"), bundleFile("spiral_1_back.png"),
                                                bundleFile("spiral_1_icon.png"), std::string("Spiral")));
    scanSpirals();
    models_.push_back(
        PortraitMetaDataModel::make(bundleFile("portraitAsset_1.png"), bundleFile("portraitThumb1.png"), std::nullopt));
    scanPortraits();
}

// Every entry of every category folder is one picture.
void DataManager::scanFlatKind(DataType type) {
    // Walks kind folder, category folder, picture. A folder that does not exist yet lists as empty
    // and adds nothing. Call it with DoubleExpo or RemoveBackground only, as any other kind would
    // be made into RemoveBackground items.
    const URL kindFolder = directoryURL(type);
    for (const auto& category : entriesOf(kindFolder)) {
        const URL folder = kindFolder.appendingPathComponent(category, true);
        for (const auto& entry : entriesOf(folder)) {
            const URL file = folder.appendingPathComponent(entry);
            if (type == DataType::DoubleExpo)
                models_.push_back(DoubleExpoMetaDataModel::make(file, category));
            else
                models_.push_back(RemoveBackgroundMetaDataModel::make(file, category));
        }
    }
}

// Spirals lie one level deeper than the flat kinds: category, then a folder for each item, then
// its pictures.
void DataManager::scanSpirals() {
    const URL kindFolder = directoryURL(DataType::Spiral);
    for (const auto& category : entriesOf(kindFolder)) {
        const URL categoryFolder = kindFolder.appendingPathComponent(category, true);
        for (const auto& itemName : entriesOf(categoryFolder)) {
            const URL itemFolder = categoryFolder.appendingPathComponent(itemName, true);
            auto names = FileManager::defaultManager().contentsOfDirectory(itemFolder.path());
            // An entry that cannot be listed as a folder is no item.
            if (!names) continue;
            std::optional<URL> front, back, icon;
            for (const auto& name : *names) {
                const URL file = itemFolder.appendingPathComponent(name);
                // The tests run in order and the first match decides, so "front_icon.png" is taken
                // as the icon. Other names are ignored, and a part that is not found is passed on
                // empty.
                if (name.find("icon") != std::string::npos)
                    icon = file;
                else if (name.find("front") != std::string::npos)
                    front = file;
                else if (name.find("back") != std::string::npos)
                    back = file;
            }
            models_.push_back(SpiralMetaDataModel::make(front, back, icon, category));
        }
    }
}

void DataManager::scanPortraits() {
    const URL kindFolder = directoryURL(DataType::Portrait);
    for (const auto& category : entriesOf(kindFolder)) {
        const URL folder = kindFolder.appendingPathComponent(category, true);
        auto names = FileManager::defaultManager().contentsOfDirectory(folder.path());
        if (!names) continue;
        // Joins picture and thumbnail by the number in their names: "portraitAsset_3.png" and
        // "portraitThumb3.png" both land under 3. The map also yields the pairs in ascending
        // order.
        std::map<std::int64_t, std::pair<std::optional<URL>, std::optional<URL>>> pairs;
        for (const auto& name : *names) {
            auto number = numberInFileName(name);
            if (!number) continue;
            if (name.find("Asset") != std::string::npos)
                pairs[*number].first = folder.appendingPathComponent(name);
            else if (name.find("Thumb") != std::string::npos)
                pairs[*number].second = folder.appendingPathComponent(name);
        }
        // A picture without its thumbnail, or the reverse, is left out.
        for (const auto& [number, pair] : pairs)
            if (pair.first && pair.second) models_.push_back(PortraitMetaDataModel::make(*pair.first, *pair.second, category));
    }
}

void DataManager::setDataUpdateCallBack(DataUpdateCallBack callback, DataType type) {
    // Replaces the kind's earlier callback; an empty function switches the reports off.
    dataUpdateCallBack_[type] = std::move(callback);
}

void DataManager::fetchRemoteData(DataType type) {
    // The flag is set before the request and stays set, so a second call does nothing, whether the
    // first answer is pending or has arrived. It does not call the callback either.
    if (isFetchingStarted_[type]) return;
    isFetchingStarted_[type] = true;
    dbRef_->child(rawValue(type))->child("Assets")->observeSingleEvent(
        DataEventType::value, [this, alive = std::weak_ptr<int>(lifetime_), type](const DataSnapshot& snapshot) {
            if (alive.lock()) receive(type, snapshot);
        });
}

void DataManager::receive(DataType type, const DataSnapshot& snapshot) {
    for (const DataSnapshot& child : snapshot.children()) {
        const auto* record = child.value() ? child.value()->dictionary() : nullptr;
        // A child that is not a dictionary is skipped, and so is a record from which no item could
        // be made.
        if (record == nullptr) continue;
        std::shared_ptr<MetaDataModel> item;
        switch (type) {
            case DataType::DoubleExpo: item = DoubleExpoMetaDataModel::make(*record); break;
            case DataType::Portrait: item = PortraitMetaDataModel::make(*record); break;
            case DataType::Spiral: item = SpiralMetaDataModel::make(*record); break;
            case DataType::RemoveBackground: item = RemoveBackgroundMetaDataModel::make(*record); break;
        }
        if (item) models_.push_back(std::move(item));
    }
    // Taken after the new records are appended, so the callback gets the built-in and unpacked
    // items as well. It is called even when the answer added nothing.
    Models list = modelsForType(type);
    auto callback = dataUpdateCallBack_.find(type);
    if (callback != dataUpdateCallBack_.end() && callback->second) callback->second(std::move(list));
}

// The list is a new vector, but its items are shared with the catalogue, so a change to an item is
// seen by all holders.
DataManager::Models DataManager::modelsForType(DataType type) const {
    Models list;
    for (const auto& item : models_)
        if (item->dataType == type) list.push_back(item);
    sortModels(list);
    return list;
}

void DataManager::sortModels(Models& models) {
    // A strict weak ordering: names without a number first (kept in their order), then by
    // number, then by plain name.
    std::stable_sort(models.begin(), models.end(), [](const auto& a, const auto& b) {
        const std::string nameA = a->fileName(), nameB = b->fileName();
        const auto na = numberInFileName(nameA), nb = numberInFileName(nameB);
        // If one number is missing, a comes first only when it is the one without. Two names
        // without numbers give false both ways and count as equal, which leaves their order to the
        // stable sort.
        if (!na || !nb) return !na && nb.has_value();
        // Numbers compare by value, so "b 2.png" precedes "a 10.png"; the name decides only
        // between equal numbers.
        return std::tie(*na, nameA) < std::tie(*nb, nameB);
    });
}
