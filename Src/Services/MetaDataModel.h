#pragma once
// One downloadable content item. Remote items come from a database record and must be
// downloaded and unpacked; local items are files already on disk and ready at once.
// Items are made only through the kind classes (DoubleExpoMetaDataModel, ...).

#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/URL.h"
#include "Src/Services/DataType.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class Downloader;

class MetaDataModel : public std::enable_shared_from_this<MetaDataModel> {
public:
    virtual ~MetaDataModel() = default;
    MetaDataModel(const MetaDataModel&) = delete;
    MetaDataModel& operator=(const MetaDataModel&) = delete;

    std::shared_ptr<Downloader> downloader;
    const DataType dataType;
    std::optional<URL> serverURL;
    std::optional<std::string> categoryName;
    std::function<void(float)> downloadProgress;
    std::function<void(bool)> downloadCompletion;
    bool isProcessingFinished = false;
    std::optional<URL> zipSavingUrl;

    // Key of the item's "downloaded and unpacked" flag in the "DataManager" suite.
    std::optional<std::string> isLocallyAvailableKey() const;
    // The name that identifies (and sorts) the item; empty in the base.
    virtual std::string fileName() const;
    // Downloads and unpacks a remote item; reports through the two callbacks only.
    void download();

    // The base's two initialisers (the catalogue uses those of the kinds).
    static std::shared_ptr<MetaDataModel> makeRecord(const PropertyList::Dictionary& dict, DataType type);
    static std::shared_ptr<MetaDataModel> makeLocal(DataType type, const std::optional<std::string>& categoryName);

protected:
    explicit MetaDataModel(DataType type);

    // Where a record's files go: the category folder and the item name taken from its address.
    struct RecordPlace {
        URL categoryFolder;
        std::string itemName;
    };
    // Checks the record's address and category, derives the item name and creates the
    // category folder; none for a record that cannot make an item of the kind.
    static std::optional<RecordPlace> placeRecord(const PropertyList::Dictionary& dict, DataType type);
    // The base's record initialiser; false when the record makes no item.
    bool initWithRecord(const PropertyList::Dictionary& dict);
    // The base's local initialiser.
    void initLocal(const std::optional<std::string>& category);
    // The kinds finish a record item: archive location after the base accepted it.
    template <typename Kind>
    static std::shared_ptr<Kind> finishRecord(std::shared_ptr<Kind> item, const PropertyList::Dictionary& dict,
                                              const RecordPlace& place) {
        if (!item->initWithRecord(dict)) return nullptr;
        item->zipSavingUrl = place.categoryFolder.appendingPathComponent(place.itemName).appendingPathExtension("zip");
        return item;
    }
};

// The record's "contentUrl", percent-encoded with the query set and parsed; none when unusable.
std::optional<URL> contentURLOfRecord(const PropertyList::Dictionary& dict);
// One plain path component: not empty, not "." or "..", no "/", "\" or NUL.
bool isPlainPathComponent(const std::string& name);
