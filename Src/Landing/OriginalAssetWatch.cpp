/*
 * Decides by two routes whether the target asset has gone. A thumbnail probe can only raise the
 * flag, while the change details, applied later on the main queue, can also clear it and then
 * probe once more. Both routes take the asset through an atomic load, so a target replaced in
 * between is never read half-written.
 */
#include "Src/Landing/OriginalAssetWatch.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/ProcessInfo.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/Photos/PHChange.h"
#include "Platform/Photos/PHImageManager.h"
#include "Src/Landing/PickerMedia.h"

void OriginalAssetWatch::setAsset(const std::shared_ptr<PHAsset>& asset) {
    std::atomic_store(&originalPhAsset, asset);
    isAssetDeleted.store(false);
}

std::shared_ptr<PHAsset> OriginalAssetWatch::assetOf(const PickerMedia& media) {
    const auto identifier = media.getLocalIdentifier();
    if (!identifier) return nullptr;
    return PHAsset::fetchAssets({*identifier}).firstObject();
}

bool OriginalAssetWatch::isAssetMissing(const PHAsset& asset) {
    PHImageRequestOptions options;
    options.isSynchronous = true;
    // Capturing this local by reference works only because a synchronous request runs its handler
    // before requestImage returns.
    UIImageRef kept;
    PHImageManager::defaultManager().requestImage(asset, CGSize{100, 100}, PHImageContentMode::aspectFit, options,
                                                  [&kept](UIImageRef image, const PHImageResultInfo&) {
                                                      if (image) kept = image;
                                                  });
    return kept == nullptr;
}

void OriginalAssetWatch::checkOriginalAsset() {
    // The local shared pointer keeps the asset alive through the probe even if setAsset replaces
    // the target meanwhile.
    auto target = asset();
    if (!target) return;
    if (isAssetMissing(*target)) {
        Log::print("SI::: Asset Deleted");
        isAssetDeleted.store(true);
    } else {
        Log::print("SI::: Asset Found");
    }
}

void OriginalAssetWatch::photoLibraryDidChange(const PHChange& change) {
    checkOriginalAsset();
    // Older systems leave the flag to the probe alone.
    if (!ProcessInfo::processInfo().isOperatingSystemAtLeast({15, 0, 0})) return;
    auto target = asset();
    auto details = target ? change.changeDetailsForObject(*target) : nullptr;
    if (!details) return Log::print("SI::: Update ChangeDetails Not Found.");
    // A weak reference lets the watch be destroyed while the block waits. shared_from_this needs
    // the watch to be owned by a shared_ptr already.
    std::weak_ptr<OriginalAssetWatch> weak = shared_from_this();
    DispatchQueue::main()->async([weak, details, target] {
        auto self = weak.lock();
        // Details of an asset the editor no longer targets say nothing about the current one.
        if (self && self->asset() == target) self->applyChangeDetails(*details);
    });
}

void OriginalAssetWatch::applyChangeDetails(const PHObjectChangeDetails& details) {
    // No object after the change means that the asset was deleted.
    if (!details.objectAfterChanges()) {
        Log::print("SI::: Update Asset Deleted");
        isAssetDeleted.store(true);
    } else {
        isAssetDeleted.store(false);
        Log::print("SI::: Update Asset Found");
    }
    // Runs after the flag is settled, so a failed probe overrides a clear made just above.
    checkOriginalAsset();
}
