#pragma once
// Pictures and videos of library assets. A picture request answers with the asset's current
// version (the edit when there is one) fitted to the target size; none when the asset or its
// file has gone. Synchronous requests answer before they return, on the calling thread;
// the others decode on a worker and answer on the main queue.

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/Photos/PHTypes.h"
#include "Platform/UIKit/UIImage.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

class AVAsset;

struct PHImageRequestOptions {
    bool isSynchronous = false;
    PHImageRequestOptionsDeliveryMode deliveryMode = PHImageRequestOptionsDeliveryMode::opportunistic;
    PHImageRequestOptionsResizeMode resizeMode = PHImageRequestOptionsResizeMode::fast;
    bool isNetworkAccessAllowed = false;
};

struct PHVideoRequestOptions {
    PHVideoRequestOptionsDeliveryMode deliveryMode = PHVideoRequestOptionsDeliveryMode::automatic;
    bool isNetworkAccessAllowed = false;
};

// What the platform hands over in its info dictionary.
struct PHImageResultInfo {
    std::optional<std::string> error;
    bool isDegraded = false;
    bool isCancelled = false;
};

class PHImageManager {
public:
    using ImageHandler = std::function<void(UIImageRef image, const PHImageResultInfo& info)>;
    using VideoHandler = std::function<void(std::shared_ptr<AVAsset> video, const PHImageResultInfo& info)>;

    static PHImageManager& defaultManager();

    PHImageRequestID requestImage(const PHAsset& asset, CGSize targetSize, PHImageContentMode contentMode,
                                  const std::optional<PHImageRequestOptions>& options, ImageHandler resultHandler);
    // A file-backed video asset (AVURLAsset) over the library file; answers on a worker queue.
    PHImageRequestID requestAVAsset(const PHAsset& asset, const std::optional<PHVideoRequestOptions>& options,
                                    VideoHandler resultHandler);
    // A request not yet answered then answers with isCancelled and no picture.
    void cancelImageRequest(PHImageRequestID requestID);

    // The picture of the file fitted to the target size (never enlarged), upright, at scale 1. A JPEG
    // is decoded shrunk as far as the fitted size allows.
    static UIImageRef fittedImage(const std::string& path, CGSize targetSize, PHImageContentMode contentMode);

private:
    PHImageManager() = default;
    PHImageRequestID nextID();
    bool takeCancelled(PHImageRequestID requestID);

    std::mutex mutex_;
    PHImageRequestID lastID_ = 0;
    std::set<PHImageRequestID> cancelled_;
};
