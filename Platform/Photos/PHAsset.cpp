/*
 * Turns library records into asset snapshots and prepares the starting point of an edit. Both
 * fetches scan the store on the calling thread, make a new object for a matching record and cut
 * the list at the end. An editing request runs on the library's queue, looks the asset up again by
 * its identifier instead of relying on the snapshot, and then hops to the main queue to answer.
 */
#include "Platform/Photos/PHAsset.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Photos/PHContentEditingInput.h"
#include "Platform/Photos/PHLibraryStore.h"
#include "Platform/Photos/PHPhotoLibrary.h"

#include <atomic>

namespace {

bool canRead() {
    auto status = PHPhotoLibrary::authorizationStatus(PHAccessLevel::readWrite);
    return status == PHAuthorizationStatus::authorized || status == PHAuthorizationStatus::limited;
}

// The limit counts matches, not records examined: of 5 matches, a fetchLimit of 2 keeps the first
// 2 and 0 keeps all 5.
PHFetchResult<PHAsset> limited(std::vector<PHAssetRef> assets, const std::optional<PHFetchOptions>& options) {
    if (options && options->fetchLimit > 0 && assets.size() > options->fetchLimit) assets.resize(options->fetchLimit);
    return PHFetchResult<PHAsset>(std::move(assets));
}

}  // namespace

PHAsset::PHAsset(const PHAssetRecord& record)
    : PHObject(record.localIdentifier), fileName_(record.fileName), mediaType_(record.mediaType),
      creationDate_(record.creationDate), modificationDate_(record.modificationDate),
      hasAdjustments_(record.hasAdjustments) {}

PHFetchResult<PHAsset> PHAsset::fetchAssets(const std::vector<std::string>& localIdentifiers,
                                            const std::optional<PHFetchOptions>& options) {
    if (!canRead() || localIdentifiers.empty()) return {};
    auto records = PHPhotoLibrary::shared()->store().scan();
    std::vector<PHAssetRef> assets;
    // The identifiers drive the outer loop, which gives the result their order; an identifier
    // listed twice yields two separate objects.
    for (const auto& identifier : localIdentifiers) {
        for (const auto& record : records) {
            if (record.localIdentifier == identifier) assets.push_back(std::make_shared<PHAsset>(record));
        }
    }
    return limited(std::move(assets), options);
}

PHFetchResult<PHAsset> PHAsset::fetchAssets(PHAssetMediaType mediaType, const std::optional<PHFetchOptions>& options) {
    if (!canRead()) return {};
    std::vector<PHAssetRef> assets;
    for (const auto& record : PHPhotoLibrary::shared()->store().scan()) {
        if (record.mediaType == mediaType) assets.push_back(std::make_shared<PHAsset>(record));
    }
    return limited(std::move(assets), options);
}

PHContentEditingInputRequestID PHAsset::requestContentEditingInput(
    const std::optional<PHContentEditingInputRequestOptions>& options, ContentEditingHandler completionHandler) {
    static std::atomic<PHContentEditingInputRequestID> lastID{0};
    auto library = PHPhotoLibrary::shared();
    std::string identifier = localIdentifier();
    library->queue()->async([library, identifier, options, handler = std::move(completionHandler)] {
        std::shared_ptr<PHContentEditingInput> input;
        std::optional<std::string> error;
        // Access is checked when the block runs, so a permission changed after the call still
        // counts.
        auto record = canRead() ? library->store().find(identifier) : std::nullopt;
        if (!record) {
            error = canRead() ? "The asset is no longer in the library." : "No access to the photo library.";
        } else {
            auto& store = library->store();
            auto stored = store.adjustmentData(record->fileName);
            // Continuing needs both stored data and a requester that accepts it; that callback
            // runs here, on the library's queue. In other cases the edit starts from the displayed
            // version and carries no adjustment data.
            bool continueEdit = stored && options && options->canHandleAdjustmentData &&
                                options->canHandleAdjustmentData(*stored);
            std::string path = continueEdit ? store.originalPath(record->fileName) : store.displayPath(record->fileName);
            input = std::make_shared<PHContentEditingInput>(
                identifier, record->mediaType, URL::fileURL(path),
                continueEdit ? std::make_shared<PHAdjustmentData>(*stored) : nullptr);
        }
        DispatchQueue::main()->async([handler, input, error] {
            if (handler) handler(input, error);
        });
    });
    return ++lastID;
}
