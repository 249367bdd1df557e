/*
 * Turns database records into items and carries each through download, unpacking and a stored flag
 * that marks it as done. A kind class calls placeRecord for the folder and item name, builds its
 * item, then lets finishRecord run initWithRecord and set zipSavingUrl. Only then can download
 * start work; it clears the downloader and the archive location again on success. Local items skip
 * all of this and are finished from the start.
 */
#include "Src/Services/MetaDataModel.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Src/Services/DataManager.h"
#include "Src/Services/Downloader.h"
#include "Src/Services/Unzipper.h"

namespace {

// Removes the last count characters (not bytes) of a UTF-8 text; none when it is too short.
std::optional<std::string> droppingLastCharacters(const std::string& text, std::size_t count) {
    // Each round drops one byte and then steps back over UTF-8 continuation bytes, so a character
    // is never split. Dropping 5 from the six bytes of "é.zip" takes four single bytes, then both
    // bytes of "é", and leaves an empty text. Dropping 4 from "abc" runs out of text and gives
    // none.
    std::size_t end = text.size();
    while (count > 0) {
        if (end == 0) return std::nullopt;
        --end;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        --count;
    }
    return text.substr(0, end);
}

}  // namespace

std::optional<URL> contentURLOfRecord(const PropertyList::Dictionary& dict) {
    auto found = dict.find("contentUrl");
    if (found == dict.end() || found->second.string() == nullptr) return std::nullopt;
    return URL::string(addingPercentEncoding(*found->second.string(), URLAllowedCharacters::urlQueryAllowed));
}

bool isPlainPathComponent(const std::string& name) {
    // The explicit length of 3 keeps the NUL in the searched set; without it the set would end
    // after the backslash.
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

MetaDataModel::MetaDataModel(DataType type) : dataType(type) {}

std::shared_ptr<MetaDataModel> MetaDataModel::makeRecord(const PropertyList::Dictionary& dict, DataType type) {
    std::shared_ptr<MetaDataModel> item(new MetaDataModel(type));
    return item->initWithRecord(dict) ? item : nullptr;
}

std::shared_ptr<MetaDataModel> MetaDataModel::makeLocal(DataType type, const std::optional<std::string>& categoryName) {
    std::shared_ptr<MetaDataModel> item(new MetaDataModel(type));
    item->initLocal(categoryName);
    return item;
}

std::optional<std::string> MetaDataModel::isLocallyAvailableKey() const {
    // Local items have no server address and so no flag to read or write.
    if (!serverURL) return std::nullopt;
    return rawValue(dataType) + "/isLocallyAvailable/" + serverURL->absoluteString();
}

std::string MetaDataModel::fileName() const { return ""; }

std::optional<MetaDataModel::RecordPlace> MetaDataModel::placeRecord(const PropertyList::Dictionary& dict,
                                                                     DataType type) {
    auto address = contentURLOfRecord(dict);
    if (!address) return std::nullopt;
    auto category = dict.find("categoryName");
    if (category == dict.end() || category->second.string() == nullptr) return std::nullopt;
    // Both names become folder and file names on disk: one plain component each.
    if (!isPlainPathComponent(*category->second.string())) return std::nullopt;
    // Cuts a four-character ending: "Asset_12.zip" becomes "Asset_12". A bare ".zip" leaves an
    // empty name, which the next check turns away.
    auto itemName = droppingLastCharacters(address->lastPathComponent(), 4);
    if (!itemName || !isPlainPathComponent(*itemName)) return std::nullopt;

    URL folder = DataManager::directoryURL(type).appendingPathComponent(*category->second.string(), true);
    // The folder is made before initWithRecord decides, so a record refused later because its flag
    // is set still has its category folder.
    FileManager::defaultManager().createDirectory(folder.path(), true);
    return RecordPlace{folder, *itemName};
}

bool MetaDataModel::initWithRecord(const PropertyList::Dictionary& dict) {
    auto address = contentURLOfRecord(dict);
    if (!address) return false;
    serverURL = address;
    downloader = Downloader::make();
    auto category = dict.find("categoryName");
    if (category != dict.end() && category->second.string() != nullptr) categoryName = *category->second.string();
    const auto key = isLocallyAvailableKey();
    // A set flag means an earlier download was unpacked, so the record makes no second item.
    return !(key && DataManager::userDefaults()->boolForKey(*key));
}

void MetaDataModel::initLocal(const std::optional<std::string>& category) {
    categoryName = category;
    isProcessingFinished = true;
}

void MetaDataModel::download() {
    // Local and finished items stop here, and neither callback is called.
    if (!zipSavingUrl || !downloader) return;
    // The callbacks hold the item weakly, so a running transfer does not keep it alive. The
    // archive location is copied because unpacking and removing the archive must work even when
    // the item is gone.
    std::weak_ptr<MetaDataModel> weak = weak_from_this();
    const URL archive = *zipSavingUrl;
    downloader->download(
        *serverURL, archive,
        [weak](float fraction) {
            auto item = weak.lock();
            if (item && item->downloadProgress) item->downloadProgress(fraction);
        },
        [weak, archive](DownloadStatus status) {
            if (status != DownloadStatus::downloadCompleted) {
                auto item = weak.lock();
                if (item && item->downloadCompletion) item->downloadCompletion(false);
                return;
            }
            Unzipper::unzip(archive, [weak, archive](bool succeeded) {
                if (!succeeded) {
                    // The picker would otherwise keep its spinner for ever.
                    auto item = weak.lock();
                    if (item && item->downloadCompletion) item->downloadCompletion(false);
                    return;
                }
                FileManager::defaultManager().removeItem(archive.path());
                // The callback runs before isProcessingFinished and the stored flag are set, so it
                // can't rely on either. Each step locks the item again, because the callback may
                // have released its last owner.
                if (auto item = weak.lock(); item && item->downloadCompletion) item->downloadCompletion(true);
                if (auto item = weak.lock()) item->isProcessingFinished = true;
                if (auto item = weak.lock()) {
                    // With both members cleared, another download call does nothing. The failure
                    // paths leave them in place, so the same item can be downloaded again.
                    item->downloader.reset();
                    item->zipSavingUrl.reset();
                    if (auto key = item->isLocallyAvailableKey()) DataManager::userDefaults()->set(true, *key);
                }
            });
        });
}
