#pragma once
// A picture or video of the photo library, known by a local identifier that stays the same
// across runs. An asset object is a snapshot: fetch again to see later changes.

#include "Platform/Photos/PHAdjustmentData.h"
#include "Platform/Photos/PHFetchResult.h"
#include "Platform/Photos/PHTypes.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PHContentEditingInput;
struct PHAssetRecord;

class PHObject {
public:
    virtual ~PHObject() = default;
    const std::string& localIdentifier() const { return localIdentifier_; }

protected:
    explicit PHObject(std::string localIdentifier) : localIdentifier_(std::move(localIdentifier)) {}

private:
    std::string localIdentifier_;
};

struct PHFetchOptions {
    // At most this many objects; 0 for all.
    std::size_t fetchLimit = 0;
};

struct PHContentEditingInputRequestOptions {
    // Asked with the adjustment data of an earlier edit: true hands over the original and that
    // data, to be edited further; false (or unset) hands over the current rendered picture.
    std::function<bool(const PHAdjustmentData&)> canHandleAdjustmentData;
    bool isNetworkAccessAllowed = false;
};

using PHContentEditingInputRequestID = std::uint32_t;

class PHAsset : public PHObject {
public:
    using ContentEditingHandler =
        std::function<void(std::shared_ptr<PHContentEditingInput> input, const std::optional<std::string>& error)>;

    // Assets of the shared library in the order of the identifiers; unknown ones are skipped.
    // Empty without read access.
    static PHFetchResult<PHAsset> fetchAssets(const std::vector<std::string>& localIdentifiers,
                                              const std::optional<PHFetchOptions>& options = std::nullopt);
    static PHFetchResult<PHAsset> fetchAssets(PHAssetMediaType mediaType,
                                              const std::optional<PHFetchOptions>& options = std::nullopt);

    PHAssetMediaType mediaType() const { return mediaType_; }
    // Seconds since 1970.
    double creationDate() const { return creationDate_; }
    double modificationDate() const { return modificationDate_; }
    bool hasAdjustments() const { return hasAdjustments_; }
    // The library file the asset stands for (the original, never the edit).
    const std::string& fileName() const { return fileName_; }

    // The editing input arrives on the main queue; none (with a reason) when the asset has
    // gone or the library cannot be read.
    PHContentEditingInputRequestID requestContentEditingInput(const std::optional<PHContentEditingInputRequestOptions>& options,
                                                              ContentEditingHandler completionHandler);

    explicit PHAsset(const PHAssetRecord& record);

private:
    std::string fileName_;
    PHAssetMediaType mediaType_;
    double creationDate_;
    double modificationDate_;
    bool hasAdjustments_;
};

using PHAssetRef = std::shared_ptr<PHAsset>;
