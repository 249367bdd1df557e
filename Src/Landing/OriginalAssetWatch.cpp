#include "Src/Landing/OriginalAssetWatch.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/ProcessInfo.h"
#include "Platform/Photos/PHChange.h"
#include "Platform/Photos/PHImageManager.h"

namespace OriginalAssetWatch {

bool isAssetMissing(const PHAsset& asset) {
    PHImageRequestOptions options;
    options.isSynchronous = true;
    UIImageRef kept;
    PHImageManager::defaultManager().requestImage(asset, CGSize{100, 100}, PHImageContentMode::aspectFit, options,
                                                  [&kept](UIImageRef image, const PHImageResultInfo&) {
                                                      if (image) kept = image;
                                                  });
    return kept == nullptr;
}

void checkAsset(const std::shared_ptr<PHAsset>& asset, std::atomic<bool>& isAssetDeleted) {
    if (!asset) return;
    if (isAssetMissing(*asset)) {
        Log::print("SI::: Asset Deleted");
        isAssetDeleted.store(true);
    } else {
        Log::print("SI::: Asset Found");
    }
}

std::shared_ptr<PHObjectChangeDetails> changeDetails(const PHChange& change, const std::shared_ptr<PHAsset>& asset) {
    // Older systems leave the flag to the thumbnail check alone.
    if (!ProcessInfo::processInfo().isOperatingSystemAtLeast({15, 0, 0})) return nullptr;
    auto details = asset ? change.changeDetailsForObject(*asset) : nullptr;
    if (!details) Log::print("SI::: Update ChangeDetails Not Found.");
    return details;
}

void applyChangeDetails(const PHObjectChangeDetails& details, std::atomic<bool>& isAssetDeleted) {
    if (!details.objectAfterChanges()) {
        Log::print("SI::: Update Asset Deleted");
        isAssetDeleted.store(true);
    } else {
        isAssetDeleted.store(false);
        Log::print("SI::: Update Asset Found");
    }
}

}  // namespace OriginalAssetWatch
