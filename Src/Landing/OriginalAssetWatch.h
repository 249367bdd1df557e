#pragma once
// Whether an editor's original picture is still in the photo library: the asset modify-original
// writes into, the flag that it has gone, the 100 × 100 probe and the handling of library changes,
// the same for every editor. The probe of a change runs on the library's queue; the change's
// details are applied on the main queue.

#include <atomic>
#include <memory>

class PHAsset;
class PHChange;
class PHObjectChangeDetails;
class PickerMedia;

class OriginalAssetWatch : public std::enable_shared_from_this<OriginalAssetWatch> {
public:
    // Set before the library can report a change, or replaced on the main thread through
    // setAsset while the library's queue reads it through asset().
    std::shared_ptr<PHAsset> originalPhAsset;
    // Written on the library's queue as well as the main thread.
    std::atomic<bool> isAssetDeleted{false};

    std::shared_ptr<PHAsset> asset() const { return std::atomic_load(&originalPhAsset); }
    // A new target also forgets that the previous one had gone.
    void setAsset(const std::shared_ptr<PHAsset>& asset);

    // The asset of a picked picture when the picker knows it; null otherwise.
    static std::shared_ptr<PHAsset> assetOf(const PickerMedia& media);
    // True when a synchronous 100 × 100 thumbnail request for the asset gives no picture.
    static bool isAssetMissing(const PHAsset& asset);

    // Logs what the probe found and sets the flag when the asset has gone; never clears it.
    // Nothing without an asset.
    void checkOriginalAsset();
    // On the library's queue: probes at once; from system version 15 on, the change's details
    // for the asset are applied on the main queue, or a line says there are none.
    void photoLibraryDidChange(const PHChange& change);
    // Sets or clears the flag from whether the asset survived the change, then probes again.
    void applyChangeDetails(const PHObjectChangeDetails& details);
};
