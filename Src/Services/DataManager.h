#pragma once
// The process-wide catalogue of content items. At creation it lists the built-in item of
// every kind and the items an earlier run unpacked into the documents folder; on request
// it reads a kind's remote list once and hands the kind's sorted list to the registered callback.

#include "Platform/Foundation/URL.h"
#include "Src/Services/DataType.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DatabaseReference;
class MetaDataModel;
class UserDefaults;

class DataManager {
public:
    using Models = std::vector<std::shared_ptr<MetaDataModel>>;
    using DataUpdateCallBack = std::function<void(Models)>;

    static DataManager& shared();
    // Forgets the instance so that the next shared() builds the catalogue anew, as a relaunch would.
    static void resetForTesting();

    // The "DataManager" suite of the items' flags.
    static std::shared_ptr<UserDefaults> userDefaults();
    // Documents/<kind>/; creates nothing.
    static URL directoryURL(DataType type);

    void setDataUpdateCallBack(DataUpdateCallBack callback, DataType type);
    void fetchRemoteData(DataType type);
    Models modelsForType(DataType type) const;
    // Ascending by the number in the file name; names without a number first, in their order.
    static void sortModels(Models& models);

    const Models& models() const { return models_; }

    DataManager();

private:
    void addBuiltInItems();
    void scanFlatKind(DataType type);
    void scanSpirals();
    void scanPortraits();
    void receive(DataType type, const class DataSnapshot& snapshot);

    Models models_;
    std::shared_ptr<DatabaseReference> dbRef_;
    std::map<DataType, bool> isFetchingStarted_;
    std::map<DataType, DataUpdateCallBack> dataUpdateCallBack_;
    // Answers that arrive after the instance is gone (tests reset it) are dropped.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

// The sort key of a file name: the digits of the first blank-separated piece that has any.
std::optional<std::int64_t> numberInFileName(const std::string& name);
