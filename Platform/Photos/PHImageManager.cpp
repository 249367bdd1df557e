/*
 * Finds the file behind a library asset and hands it out as a fitted picture or a file-backed
 * video. Only the asset's identifier is used: the record is looked up when the work runs, so an
 * old snapshot of a deleted asset ends in an error. Pictures are sized twice, first from the
 * header to bound a shrunk decode, then exactly for the final resample. One mutex guards the ID
 * counter and the cancelled set; a cancel only leaves a mark, which asynchronous requests pick up
 * just before calling their handler.
 */
#include "Platform/Photos/PHImageManager.h"

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/CoreGraphics/CGImageCodec.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Photos/PHLibraryStore.h"
#include "Platform/Photos/PHPhotoLibrary.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

bool canRead() {
    auto status = PHPhotoLibrary::authorizationStatus(PHAccessLevel::readWrite);
    return status == PHAuthorizationStatus::authorized || status == PHAuthorizationStatus::limited;
}

// The path of the asset's current version, or none with the reason.
std::optional<std::string> currentPath(const std::string& identifier, PHAssetMediaType wanted, std::string& error) {
    if (!canRead()) {
        error = "No access to the photo library.";
        return std::nullopt;
    }
    auto& store = PHPhotoLibrary::shared()->store();
    auto record = store.find(identifier);
    // An identifier of the wrong media type is answered like a missing one.
    if (!record || record->mediaType != wanted) {
        error = "The asset is not in the library.";
        return std::nullopt;
    }
    // Edits are looked for on pictures only; a video resolves to its original file.
    return wanted == PHAssetMediaType::image ? store.displayPath(record->fileName) : store.originalPath(record->fileName);
}

// The stored size the way up the decoded picture stands: the one of the two ways whose shape is
// nearer (the tag or the format may turn it while decoding).
CGSize uprightSize(CGSize stored, const CGImage& upright) {
    // Stored 4000x3000 and decoded 750x1000: the shape is 0.75, the stored way is off by about
    // 0.58 and the turned way by 0, so the result is 3000x4000.
    const CGSize turned{stored.height, stored.width};
    const double shape = double(upright.width()) / upright.height();
    return std::abs(stored.width / stored.height - shape) <= std::abs(turned.width / turned.height - shape) ? stored
                                                                                                            : turned;
}

// The picture's upright size fitted to the target (aspect fit or fill, never enlarged), in whole
// pixels; none when it stays as it is.
std::optional<std::pair<int, int>> fittedSize(CGSize upright, CGSize target, PHImageContentMode contentMode) {
    // A target without a positive area asks for the picture at its own size.
    if (target.width <= 0 || target.height <= 0) return std::nullopt;
    // 4000x3000 into 400x400 gives factors 0.1 and 0.133: fit takes the smaller and yields
    // 400x300, fill takes the larger and yields 533x400, which overhangs the target and is not
    // cropped here.
    const double sx = target.width / upright.width, sy = target.height / upright.height;
    const double scale = contentMode == PHImageContentMode::aspectFill ? std::max(sx, sy) : std::min(sx, sy);
    if (scale >= 1) return std::nullopt;
    // Very thin pictures would round to nothing: a side of 2 at scale 0.1 becomes 0, so it is held
    // at 1.
    return std::make_pair(std::max(1, static_cast<int>(std::lround(upright.width * scale))),
                          std::max(1, static_cast<int>(std::lround(upright.height * scale))));
}

}  // namespace

PHImageManager& PHImageManager::defaultManager() {
    static PHImageManager manager;
    return manager;
}

// IDs start at 1, since the counter is raised before it is returned.
PHImageRequestID PHImageManager::nextID() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ++lastID_;
}

// Erasing tests and consumes the mark in one step under the lock.
bool PHImageManager::takeCancelled(PHImageRequestID requestID) {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_.erase(requestID) > 0;
}

void PHImageManager::cancelImageRequest(PHImageRequestID requestID) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only IDs already handed out are marked; otherwise a made-up number could cancel a later
    // request.
    if (requestID != PHInvalidImageRequestID && requestID <= lastID_) cancelled_.insert(requestID);
}

UIImageRef PHImageManager::fittedImage(const std::string& path, CGSize targetSize, PHImageContentMode contentMode) {
    auto data = Data::contentsOfFile(path);
    if (!data) return nullptr;
    // The header tells how far the decode may shrink the picture and still cover the fitted size.
    // Which way up it stands is only read with the pixels, so both ways are allowed for.
    const auto stored = CGImageCodec::storedSize(data->data(), data->size());
    // Stays 0, asking for no shrinking, when the header gives no size or when either way up needs
    // the picture unreduced.
    int minimumSide = 0;
    if (stored) {
        for (const CGSize& upright : {*stored, CGSize{stored->height, stored->width}}) {
            const auto fitted = fittedSize(upright, targetSize, contentMode);
            if (!fitted) {
                minimumSide = 0;
                break;
            }
            // The larger demand of the two ways wins. 4000x3000 fitted into 400x600 gives 400x300,
            // its turned form 400x533; their short sides are 300 and 400, so the decode must keep
            // at least 400.
            minimumSide = std::max(minimumSide, std::min(fitted->first, fitted->second));
        }
    }
    auto image = UIImage::fromData(*data, 1, minimumSide);
    if (!image) return nullptr;
    CGImageRef upright = image->uprightCGImage();
    // Fitted from the full size, so that a shrunk decode ends at the size a full one would.
    CGSize full{CGFloat(upright->width()), CGFloat(upright->height())};
    if (stored && stored->width > 0 && stored->height > 0) full = uprightSize(*stored, *upright);
    const auto fitted = fittedSize(full, targetSize, contentMode);
    if (!fitted) return UIImage::create(upright);
    const auto [fittedWidth, fittedHeight] = *fitted;
    // The decode may already have landed on the fitted size, and then resampling is skipped.
    if (fittedWidth == upright->width() && fittedHeight == upright->height()) return UIImage::create(upright);
    // This Mat borrows the pixels of upright without copying, so upright must outlive the resize.
    // The const_cast only satisfies the constructor; the source is read, not written.
    cv::Mat source(upright->height(), upright->width(), CV_8UC4, const_cast<std::uint8_t*>(upright->data()),
                   upright->bytesPerRow());
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(fittedWidth) * fittedHeight * 4);
    // Size and type already match what cv::resize would allocate, so it writes directly into the
    // vector, which is then moved into the image.
    cv::Mat resized(fittedHeight, fittedWidth, CV_8UC4, pixels.data());
    cv::resize(source, resized, resized.size(), 0, 0, cv::INTER_AREA);
    return UIImage::create(CGImage::create(fittedWidth, fittedHeight, std::move(pixels)));
}

PHImageRequestID PHImageManager::requestImage(const PHAsset& asset, CGSize targetSize, PHImageContentMode contentMode,
                                              const std::optional<PHImageRequestOptions>& options,
                                              ImageHandler resultHandler) {
    const PHImageRequestID requestID = nextID();
    // Captures the identifier by value, because the work may run after the caller's asset
    // reference is gone.
    auto work = [identifier = asset.localIdentifier(), targetSize, contentMode]() {
        PHImageResultInfo info;
        std::string error;
        UIImageRef image;
        if (auto path = currentPath(identifier, PHAssetMediaType::image, error)) {
            image = fittedImage(*path, targetSize, contentMode);
            if (!image) error = "The picture cannot be read.";
        }
        if (!image) info.error = error;
        return std::make_pair(image, info);
    };
    // No cancel check is needed here: the caller does not learn the ID until the handler has run.
    if (options && options->isSynchronous) {
        auto [image, info] = work();
        if (resultHandler) resultHandler(image, info);
        return requestID;
    }
    DispatchQueue::global(DispatchQoS::userInitiated)->async([this, requestID, work, handler = std::move(resultHandler)] {
        auto result = work();
        // Checked where the answer is delivered, so that a cancel made there always wins.
        DispatchQueue::main()->async([this, requestID, handler, result]() mutable {
            // Cancelling drops the picture but keeps an error that was already found.
            if (takeCancelled(requestID)) {
                result.first = nullptr;
                result.second.isCancelled = true;
            }
            if (handler) handler(result.first, result.second);
        });
    });
    return requestID;
}

PHImageRequestID PHImageManager::requestAVAsset(const PHAsset& asset, const std::optional<PHVideoRequestOptions>&,
                                                VideoHandler resultHandler) {
    const PHImageRequestID requestID = nextID();
    DispatchQueue::global(DispatchQoS::userInitiated)
        ->async([this, requestID, identifier = asset.localIdentifier(), handler = std::move(resultHandler)] {
            PHImageResultInfo info;
            std::string error;
            std::shared_ptr<AVAsset> video;
            if (auto path = currentPath(identifier, PHAssetMediaType::video, error)) {
                video = AVURLAsset::URLAssetWithURL(URL::fileURL(*path));
            } else {
                info.error = error;
            }
            // Looked up on the worker right before the handler, which for videos is called on this
            // same queue.
            if (takeCancelled(requestID)) {
                video = nullptr;
                info.isCancelled = true;
            }
            if (handler) handler(video, info);
        });
    return requestID;
}
