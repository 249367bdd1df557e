/*
 * Pairs an atomically swapped asset with a deletion flag and passes both to the helpers of
 * OriginalAssetWatch. A library change is probed on the calling queue first; its details are then
 * applied on the main queue, provided the target is still the same asset.
 */
#include "Src/BlurAndDoubleExposure/EditedAssetWatch.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/Photos/PHChange.h"
#include "Src/Landing/OriginalAssetWatch.h"
#include "Src/Landing/PickerMedia.h"

void EditedAssetWatch::setAsset(const std::shared_ptr<PHAsset>& asset) {
    std::atomic_store(&asset_, asset);
    isAssetDeleted_.store(false);
}

std::shared_ptr<PHAsset> EditedAssetWatch::assetOf(const PickerMedia& media) {
    const auto identifier = media.getLocalIdentifier();
    if (!identifier) return nullptr;
    return PHAsset::fetchAssets({*identifier}).firstObject();
}

bool EditedAssetWatch::isAssetMissing(const PHAsset& asset) { return OriginalAssetWatch::isAssetMissing(asset); }

void EditedAssetWatch::checkOriginalAsset() { OriginalAssetWatch::checkAsset(asset(), isAssetDeleted_); }

void EditedAssetWatch::photoLibraryDidChange(const PHChange& change) {
    checkOriginalAsset();
    // Read once, so the details and the later comparison on the main queue refer to the same asset
    // even if setAsset runs in between.
    auto target = asset();
    auto details = OriginalAssetWatch::changeDetails(change, target);
    if (!details) return;
    std::weak_ptr<EditedAssetWatch> weak = shared_from_this();
    DispatchQueue::main()->async([weak, details, target] {
        auto self = weak.lock();
        // Details of an asset the editor no longer targets say nothing about the current one.
        if (!self || self->asset() != target) return;
        OriginalAssetWatch::applyChangeDetails(*details, self->isAssetDeleted_);
        self->checkOriginalAsset();
    });
}
