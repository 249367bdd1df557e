#pragma once
// What changed in the library since the observers were last told: per asset, its state
// before and after (none after when it was deleted), and the assets that appeared.

#include "Platform/Photos/PHAsset.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class PHObjectChangeDetails {
public:
    PHObjectChangeDetails(PHAssetRef before, PHAssetRef after, bool contentChanged)
        : before_(std::move(before)), after_(std::move(after)), contentChanged_(contentChanged) {}

    const PHAssetRef& objectBeforeChanges() const { return before_; }
    // None when the object was deleted.
    const PHAssetRef& objectAfterChanges() const { return after_; }
    bool assetContentChanged() const { return contentChanged_; }
    bool objectWasDeleted() const { return after_ == nullptr; }

private:
    PHAssetRef before_;
    PHAssetRef after_;
    bool contentChanged_;
};

class PHChange {
public:
    PHChange(std::map<std::string, std::shared_ptr<PHObjectChangeDetails>> details,
             std::vector<std::string> insertedIdentifiers)
        : details_(std::move(details)), inserted_(std::move(insertedIdentifiers)) {}

    // None when this change did not touch the object.
    std::shared_ptr<PHObjectChangeDetails> changeDetailsForObject(const PHObject& object) const;
    const std::vector<std::string>& insertedLocalIdentifiers() const { return inserted_; }
    bool isEmpty() const { return details_.empty() && inserted_.empty(); }

private:
    std::map<std::string, std::shared_ptr<PHObjectChangeDetails>> details_;
    std::vector<std::string> inserted_;
};

// Told on the library's own queue, never on the main thread.
class PHPhotoLibraryChangeObserver {
public:
    virtual ~PHPhotoLibraryChangeObserver() = default;
    virtual void photoLibraryDidChange(const PHChange& change) = 0;
};
