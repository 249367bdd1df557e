#pragma once
// What the blur and double-exposure editors share about the photo-library asset they write
// into: the asset (replaced on the main thread after a repick, read on the library's queue),
// the flag that it has gone, the 100 × 100 probe and the handling of library changes.

#include <atomic>
#include <memory>
#include <string>

class PHAsset;
class PHChange;
class PickerMedia;

class EditedAssetWatch : public std::enable_shared_from_this<EditedAssetWatch> {
public:
    std::shared_ptr<PHAsset> asset() const { return std::atomic_load(&asset_); }
    // A new target also forgets that the previous one had gone.
    void setAsset(const std::shared_ptr<PHAsset>& asset);
    bool isAssetDeleted() const { return isAssetDeleted_.load(); }

    // The asset of a picked picture when the picker knows it; null otherwise.
    static std::shared_ptr<PHAsset> assetOf(const PickerMedia& media);
    // Synchronous 100 × 100 request; a missing picture means the asset has gone.
    static bool isAssetMissing(const PHAsset& asset);

    void checkOriginalAsset();
    // On the library's queue: probes at once, handles the change details on the main queue.
    void photoLibraryDidChange(const PHChange& change);

private:
    std::shared_ptr<PHAsset> asset_;
    std::atomic<bool> isAssetDeleted_{false};
};
