#pragma once
// Asks the user for pictures or videos through the image picker (a limit of exactly one)
// or the photo picker (any other limit) and answers every pick, cancel or dismissal with
// one list of PickerMedia on the main thread. Touches on the presenting screen are
// blocked while a result is being turned into items.

#include "Platform/PhotosUI/PHPickerViewController.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "Platform/UIKit/UIPresentationController.h"
#include "Src/Landing/PickerMedia.h"
#include "Src/Landing/PickerMediaType.h"

#include <memory>
#include <vector>

class UIViewController;

class MediaPickerDelegate {
public:
    virtual ~MediaPickerDelegate() = default;
    virtual void didFinishPickingWithMedia(const std::vector<std::shared_ptr<PickerMedia>>& media) = 0;
    virtual void startProcessingMedia() {}
};

class MediaPickerPresenter : public std::enable_shared_from_this<MediaPickerPresenter>,
                             public UIImagePickerControllerDelegate,
                             public PHPickerViewControllerDelegate,
                             public UIAdaptivePresentationControllerDelegate {
public:
    // Removes the videos an earlier run left in "PickedVideo", once per process.
    static std::shared_ptr<MediaPickerPresenter> make();

    std::weak_ptr<MediaPickerDelegate> delegate;
    long selectionLimit = 1;
    PickerMediaType mediaFilter = PickerMediaType::imageAndVideo;
    double imageResizeSize = 2048.0;
    bool shouldFetchPhotoLibraryAsset = false;
    std::weak_ptr<UIViewController> presentingViewCtrl;

    virtual void presentPickerOn(const std::shared_ptr<UIViewController>& controller);
    virtual void presentCameraOn(const std::shared_ptr<UIViewController>& controller, int defaultCaptureMode);

    void imagePickerController(UIImagePickerController& picker, const UIImagePickerControllerInfo& info) override;
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override;
    void pickerDidFinishPicking(PHPickerViewController& picker, const std::vector<PHPickerResult>& results) override;
    // The user swipes a picker away.
    void presentationControllerWillDismiss(UIPresentationController& presentationController);

    static bool shouldClearPickedVideoDirectory;
    static std::shared_ptr<UIViewController> getTopViewController();

private:
    MediaPickerPresenter() = default;
    static void clearPickedVideoDirectoryIfNeeded();
    void present(const std::shared_ptr<UIViewController>& picker, const std::shared_ptr<UIViewController>& on);
    void setInteraction(bool enabled);
    void deliver(const std::vector<std::shared_ptr<PickerMedia>>& media);
    void deliverEmptyLater();
    void handleImagePickerResult(const UIImagePickerControllerInfo& info);
    void processPickerResults(const std::vector<PHPickerResult>& results);
    void showUnreadableImageAlert();
};
