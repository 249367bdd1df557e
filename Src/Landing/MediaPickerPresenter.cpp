/*
 * Turns a picker or camera session into one list of items for the delegate. A presentation call
 * stores the screen it presents on, and that stored screen later has its touches switched and
 * carries the unreadable-picture alert. Each picker callback detaches the delegate and dismisses
 * the picker first, and results are handled once the dismissal completes. The image picker yields
 * at most one item, while the photo picker starts loads for each result and joins them in a
 * dispatch group before delivering on the main queue. Deferred blocks mostly hold the presenter
 * weakly, so the caller has to keep it alive until the answer comes.
 */
#include "Src/Landing/MediaPickerPresenter.h"

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/Dispatch/DispatchGroup.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/Photos/PHImageManager.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/UniformTypeIdentifiers/UTType.h"
#include "Src/Extensions/UIImageExtensions.h"
#include "Src/Landing/DDManager.h"
#include "Src/Landing/UnreadablePictureAlert.h"

#include <atomic>
#include <mutex>

namespace {
// In seconds, so thirty minutes; set on the image picker both for library picks and for the
// camera.
constexpr double kMaximumVideoDuration = 1800.0;

// The items of one photo-picker pick; its loads answer on threads of their own.
struct CollectedMedia {
    // Guards items, since load answers may append at the same time from different threads.
    std::mutex mutex;
    std::vector<std::shared_ptr<PickerMedia>> items;
    // A null item is dropped before the lock is taken, so the delivered list holds no null entries
    // and a failed conversion just makes it shorter. Items stand in the order their loads answer,
    // which need not be the order of the pick.
    void append(std::shared_ptr<PickerMedia> item) {
        if (!item) return;
        std::lock_guard<std::mutex> lock(mutex);
        items.push_back(std::move(item));
    }
};
}  // namespace

bool MediaPickerPresenter::shouldClearPickedVideoDirectory = true;

// The constructor is private, so outside code gets its presenter here, already owned by a
// shared_ptr. The callbacks rely on that: shared_from_this() throws std::bad_weak_ptr on an object
// no shared_ptr owns.
std::shared_ptr<MediaPickerPresenter> MediaPickerPresenter::make() {
    clearPickedVideoDirectoryIfNeeded();
    return std::shared_ptr<MediaPickerPresenter>(new MediaPickerPresenter());
}

void MediaPickerPresenter::clearPickedVideoDirectoryIfNeeded() {
    if (!shouldClearPickedVideoDirectory) return;
    // The flag drops before the removal, so a second presenter made in the same process leaves the
    // directory alone and can't delete videos the first one picked.
    shouldClearPickedVideoDirectory = false;
    DDManager::removeItem(PickerMedia::getPickedVideoDirectory());
}

// Follows the chain of presented controllers from the key window's root to its end, because a
// controller that already presents another can't present a second one. Gives null when there is no
// key window or no root.
std::shared_ptr<UIViewController> MediaPickerPresenter::getTopViewController() {
    auto window = UIApplication::shared()->keyWindow();
    if (!window) return nullptr;
    auto current = window->rootViewController();
    while (current && current->presentedViewController()) current = current->presentedViewController();
    return current;
}

void MediaPickerPresenter::presentPickerOn(const std::shared_ptr<UIViewController>& controller) {
    auto self = shared_from_this();
    std::shared_ptr<UIViewController> picker;
    // A limit of 1 takes the image picker, whose answer comes through imagePickerController. A
    // limit of 5, or 0, which the photo picker reads as no limit, takes the other branch and
    // answers through pickerDidFinishPicking.
    if (selectionLimit == 1) {
        auto imagePicker = std::make_shared<UIImagePickerController>();
        imagePicker->videoMaximumDuration = kMaximumVideoDuration;
        imagePicker->delegate = std::static_pointer_cast<UIImagePickerControllerDelegate>(self);
        imagePicker->allowsEditing = false;
        imagePicker->mediaTypes = typeIdentifiers(mediaFilter);
        imagePicker->setModalPresentationStyle(UIModalPresentationStyle::overCurrentContext);
        picker = imagePicker;
    } else {
        // Built on the shared library so that results can carry an asset identifier;
        // processPickerResults skips results without one when shouldFetchPhotoLibraryAsset is set.
        PHPickerConfiguration configuration(PHPhotoLibrary::shared());
        // With no filter for mediaFilter, the configuration keeps its default and shows all kinds
        // of media.
        if (auto filter = pickerFilter(mediaFilter)) configuration.filter = filter;
        configuration.selectionLimit = selectionLimit;
        auto photoPicker = std::make_shared<PHPickerViewController>(configuration);
        photoPicker->delegate = std::static_pointer_cast<PHPickerViewControllerDelegate>(self);
        photoPicker->setModalPresentationStyle(UIModalPresentationStyle::overCurrentContext);
        picker = photoPicker;
    }
    present(picker, controller);
}

void MediaPickerPresenter::presentCameraOn(const std::shared_ptr<UIViewController>& controller, int defaultCaptureMode) {
    auto imagePicker = std::make_shared<UIImagePickerController>();
    imagePicker->videoMaximumDuration = kMaximumVideoDuration;
    imagePicker->delegate = std::static_pointer_cast<UIImagePickerControllerDelegate>(shared_from_this());
    imagePicker->allowsEditing = false;
    // The source type is set before the capture mode, because UIKit accepts a capture mode only
    // for a camera source whose media types include it.
    imagePicker->sourceType = UIImagePickerControllerSourceType::camera;
    imagePicker->mediaTypes = typeIdentifiers(mediaFilter);
    imagePicker->cameraCaptureMode = static_cast<UIImagePickerControllerCameraCaptureMode>(defaultCaptureMode);
    imagePicker->videoQuality = UIImagePickerControllerQualityType::typeHigh;
    present(imagePicker, controller);
}

void MediaPickerPresenter::present(const std::shared_ptr<UIViewController>& picker,
                                   const std::shared_ptr<UIViewController>& on) {
    // The given controller wins, then the topmost one. If neither exists, the screen from an
    // earlier presentation stays in place and is used if it is still alive.
    if (on)
        presentingViewCtrl = on;
    else if (auto top = getTopViewController())
        presentingViewCtrl = top;
    if (auto presenter = presentingViewCtrl.lock()) presenter->present(picker, true);
}

void MediaPickerPresenter::setInteraction(bool enabled) {
    auto presenter = presentingViewCtrl.lock();
    if (!presenter) return;
    // viewIfLoaded leaves an unloaded view alone, where asking for the view itself would load it
    // just to switch touches.
    if (auto root = presenter->viewIfLoaded()) root->setUserInteractionEnabled(enabled);
}

void MediaPickerPresenter::deliver(const std::vector<std::shared_ptr<PickerMedia>>& media) {
    if (auto target = delegate.lock()) target->didFinishPickingWithMedia(media);
}

// Cancel and dismissal answer with an empty list one main-queue turn later, after the UIKit
// callback that led here has returned. Touches come back before the delegate hears of it, so it
// may present something straight away.
void MediaPickerPresenter::deliverEmptyLater() {
    std::weak_ptr<MediaPickerPresenter> weak = shared_from_this();
    DispatchQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->setInteraction(true);
        self->deliver({});
    });
}

void MediaPickerPresenter::imagePickerController(UIImagePickerController& picker,
                                                 const UIImagePickerControllerInfo& info) {
    setInteraction(false);
    // Detached before the dismissal starts, so this picker can't report a second result or a
    // cancel while it animates away.
    picker.delegate.reset();
    auto self = shared_from_this();
    // The block holds the presenter strongly until the dismissal ends; the turn queued inside it
    // goes back to a weak reference.
    picker.dismiss(true, [self, info] {
        if (auto target = self->delegate.lock()) target->startProcessingMedia();
        // Without a media type there is nothing to choose a branch by, so the pick ends here with
        // an empty list. This check also lets handleImagePickerResult dereference mediaType.
        if (!info.mediaType) {
            self->setInteraction(true);
            self->deliver({});
            return;
        }
        std::weak_ptr<MediaPickerPresenter> weak = self;
        DispatchQueue::main()->async([weak, info] {
            if (auto presenter = weak.lock()) presenter->handleImagePickerResult(info);
        });
    });
}

void MediaPickerPresenter::handleImagePickerResult(const UIImagePickerControllerInfo& info) {
    setInteraction(true);
    // The picker names the picked asset when the library may be read; an editor's modify-original
    // needs it to write into the photo it shows.
    const auto identifier = info.phAsset ? std::optional(info.phAsset->localIdentifier()) : std::nullopt;
    // An image is delivered only after it has been resized with imageResizeSize. A missing
    // original and a failed resize both leave picture null, and then the delegate gets the empty
    // list before the alert goes up.
    if (*info.mediaType == UTType::image().identifier()) {
        auto picture = info.originalImage ? resizedToFitSquare(*info.originalImage, imageResizeSize) : nullptr;
        if (picture) {
            deliver({PickerMedia::initWithImage(picture, identifier)});
        } else {
            deliver({});
            showUnreadableImageAlert();
        }
    } else if (*info.mediaType == UTType::movie().identifier()) {
        // A movie is passed on by its URL as an asset, without resizing or copying here.
        if (info.mediaURL) {
            deliver({PickerMedia::initWithVideo(AVURLAsset::URLAssetWithURL(*info.mediaURL), identifier)});
        } else {
            deliver({});
            showUnreadableImageAlert();
        }
    }
}

void MediaPickerPresenter::imagePickerControllerDidCancel(UIImagePickerController& picker) {
    picker.delegate.reset();
    std::weak_ptr<MediaPickerPresenter> weak = shared_from_this();
    picker.dismiss(true, [weak] {
        if (auto self = weak.lock()) self->deliverEmptyLater();
    });
}

void MediaPickerPresenter::presentationControllerWillDismiss(UIPresentationController&) { deliverEmptyLater(); }

void MediaPickerPresenter::pickerDidFinishPicking(PHPickerViewController& picker,
                                                  const std::vector<PHPickerResult>& results) {
    setInteraction(false);
    picker.delegate.reset();
    std::weak_ptr<MediaPickerPresenter> weak = shared_from_this();
    // The results are copied into the block, because the reference passed to the callback need not
    // outlive it. An empty pick takes the same path: no load starts, the group is empty, and its
    // notification delivers an empty list.
    picker.dismiss(true, [weak, results] {
        if (auto self = weak.lock()) self->processPickerResults(results);
    });
}

// Loads each result and delivers once, after the last load has answered. The group is entered once
// per result and must be left once per result on each path: a missed leave would hold the delivery
// back for good, and an extra one would crash.
void MediaPickerPresenter::processPickerResults(const std::vector<PHPickerResult>& results) {
    if (auto target = delegate.lock()) target->startProcessingMedia();
    auto group = std::make_shared<DispatchGroup>();
    auto collected = std::make_shared<CollectedMedia>();
    // Copied to a local so the load answers can use it without holding the presenter.
    const double side = imageResizeSize;
    for (const auto& result : results) {
        group->enter();
        auto finish = [group] { group->leave(); };
        if (shouldFetchPhotoLibraryAsset) {
            // A result without an identifier, or whose asset can't be fetched, contributes no item
            // but still leaves the group.
            if (!result.assetIdentifier) { finish(); continue; }
            auto asset = PHAsset::fetchAssets({*result.assetIdentifier}).firstObject();
            if (!asset) { finish(); continue; }
            const auto identifier = result.assetIdentifier;
            if (asset->mediaType() == PHAssetMediaType::image) {
                PHImageRequestOptions options;
                // With this mode the image manager answers once. The opportunistic default may
                // answer first with a rough picture and again with the final one, which would
                // leave the group twice.
                options.deliveryMode = PHImageRequestOptionsDeliveryMode::highQualityFormat;
                // The target square and aspectFit keep the proportions: with a side of 2048, a
                // 4000 by 3000 photo is asked for at about 2048 by 1536.
                PHImageManager::defaultManager().requestImage(
                    *asset, CGSize{side, side}, PHImageContentMode::aspectFit, options,
                    [collected, identifier, finish](UIImageRef image, const PHImageResultInfo&) {
                        if (image) collected->append(PickerMedia::initWithImage(image, identifier));
                        finish();
                    });
            } else if (asset->mediaType() == PHAssetMediaType::video) {
                PHVideoRequestOptions options;
                options.deliveryMode = PHVideoRequestOptionsDeliveryMode::highQualityFormat;
                // Lets a video that is stored only in iCloud be downloaded for the request.
                options.isNetworkAccessAllowed = true;
                PHImageManager::defaultManager().requestAVAsset(
                    *asset, options,
                    [collected, identifier, finish](std::shared_ptr<AVAsset> video, const PHImageResultInfo&) {
                        // Only a video backed by a file URL is kept. Other assets, such as the
                        // composition Photos can return for slow motion, are left out, and the
                        // group is left all the same.
                        if (std::dynamic_pointer_cast<AVURLAsset>(video))
                            collected->append(PickerMedia::initWithVideo(video, identifier));
                        finish();
                    });
            } else {
                finish();
            }
            continue;
        }
        // Both answers of the result must have come before it is finished.
        auto pending = std::make_shared<std::atomic<int>>(2);
        auto answered = [pending, finish] {
            if (--*pending == 0) finish();
        };
        const auto identifier = result.assetIdentifier;
        result.itemProvider->loadFileRepresentation(
            UTType::image().identifier(),
            [collected, identifier, side, answered](const std::optional<URL>& url, const std::optional<std::string>&) {
                // The provider deletes its temporary file once this handler returns, so the
                // picture is read and resized here and not in the later notification. The movie
                // handler likewise passes its URL on while the file still exists.
                if (url) {
                    if (auto picture = UIImage::contentsOfFile(url->path())) {
                        if (auto fitted = resizedToFitSquare(*picture, side))
                            collected->append(PickerMedia::initWithImage(fitted, identifier));
                    }
                }
                answered();
            });
        result.itemProvider->loadFileRepresentation(
            UTType::movie().identifier(),
            [collected, identifier, answered](const std::optional<URL>& url, const std::optional<std::string>&) {
                if (url) collected->append(PickerMedia::initWithVideoUrl(*url, identifier));
                answered();
            });
    }
    std::weak_ptr<MediaPickerPresenter> weak = shared_from_this();
    // Runs once the enters and leaves balance, and at once for an empty pick. The block keeps the
    // collected items alive until then; if the presenter is gone, they are dropped without an
    // answer.
    group->notify(DispatchQueue::main(), [weak, collected] {
        auto self = weak.lock();
        if (!self) return;
        self->setInteraction(true);
        std::lock_guard<std::mutex> lock(collected->mutex);
        self->deliver(collected->items);
    });
}

void MediaPickerPresenter::showUnreadableImageAlert() {
    if (auto presenter = presentingViewCtrl.lock()) presenter->present(makeUnreadablePictureAlert(), true);
}
