#pragma once
// Whether an editor's original picture is still in the photo library: the steps every editor
// that received an asset runs on a library change, keeping its flag that the original is gone.
// The thumbnail check runs on the caller's thread (the library's queue); the change details
// are applied on the main queue.

#include <atomic>
#include <memory>

class PHAsset;
class PHChange;
class PHObjectChangeDetails;

namespace OriginalAssetWatch {

// True when a synchronous 100 × 100 thumbnail request for the asset gives no picture.
bool isAssetMissing(const PHAsset& asset);
// Logs what the thumbnail check found and sets the flag when the asset is gone; nothing without an asset.
void checkAsset(const std::shared_ptr<PHAsset>& asset, std::atomic<bool>& isAssetDeleted);
// The change's details for the asset; null (and a log line) when there are none or no asset.
// Null without a line before system version 15, which does not read them.
std::shared_ptr<PHObjectChangeDetails> changeDetails(const PHChange& change, const std::shared_ptr<PHAsset>& asset);
// Sets or clears the flag from whether the asset survived the change, with its log line.
void applyChangeDetails(const PHObjectChangeDetails& details, std::atomic<bool>& isAssetDeleted);

}  // namespace OriginalAssetWatch
