#pragma once
// The system image picker: shows the photo library's pictures (and movies, when asked) as
// a grid and answers through its delegate as the platform does. The grid shows at once with
// grey cells; their pictures are made on workers, the ones in view first, and fill in as they come. A chosen file is
// decoded and copied into the picker's own temporary folder on a worker, the tapped cell dimmed with a spinner
// meanwhile, and handed back on the main queue.
// The library itself is supplied by the photo framework (setLibrarySource), so UIKit
// knows nothing of it; tests choose with pickItem and cancel.

#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PHAsset;
class UIButton;
class UIImagePickerController;
class UIImagePickerThumbnailLoader;
class UIScrollViewDelegate;
class UIView;

enum class UIImagePickerControllerSourceType { photoLibrary = 0, camera = 1, savedPhotosAlbum = 2 };
enum class UIImagePickerControllerCameraCaptureMode { photo = 0, video = 1 };
enum class UIImagePickerControllerQualityType { typeHigh = 0, typeMedium = 1, typeLow = 2 };

// The result dictionary, one field per key the platform fills.
struct UIImagePickerControllerInfo {
    std::optional<std::string> mediaType;  // UIImagePickerControllerMediaType
    UIImageRef originalImage;              // UIImagePickerControllerOriginalImage
    std::shared_ptr<PHAsset> phAsset;      // UIImagePickerControllerPHAsset
    std::optional<URL> imageURL;           // UIImagePickerControllerImageURL
    std::optional<URL> mediaURL;           // UIImagePickerControllerMediaURL
};

class UIImagePickerControllerDelegate {
public:
    virtual ~UIImagePickerControllerDelegate() = default;
    virtual void imagePickerController(UIImagePickerController& /*picker*/,
                                       const UIImagePickerControllerInfo& /*info*/) {}
    // Without an implementation of its own the picker closes itself, as on the platform.
    virtual void imagePickerControllerDidCancel(UIImagePickerController& picker);
};

// One entry of the library: a picture or movie file and, when the library may be read,
// its asset.
struct UIImagePickerLibraryItem {
    std::string filePath;
    std::shared_ptr<PHAsset> asset;
    bool isMovie = false;
};

class UIImagePickerController : public UIViewController {
public:
    using LibrarySource = std::function<std::vector<UIImagePickerLibraryItem>()>;

    UIImagePickerController();

    // The photo framework installs the library the picker shows.
    static void setLibrarySource(LibrarySource source);
    static bool isSourceTypeAvailable(UIImagePickerControllerSourceType type);
    // Copies handed back in imageURL and mediaURL live here.
    static URL temporaryDirectory();

    std::weak_ptr<UIImagePickerControllerDelegate> delegate;
    UIImagePickerControllerSourceType sourceType = UIImagePickerControllerSourceType::photoLibrary;
    std::vector<std::string> mediaTypes;  // default: pictures only
    bool allowsEditing = false;
    double videoMaximumDuration = 600;
    UIImagePickerControllerCameraCaptureMode cameraCaptureMode = UIImagePickerControllerCameraCaptureMode::photo;
    UIImagePickerControllerQualityType videoQuality = UIImagePickerControllerQualityType::typeMedium;

    // The entries shown, in library order (read when the view loads).
    const std::vector<UIImagePickerLibraryItem>& items();
    // The user taps the entry: false when there is no such entry, the picker is not on screen or
    // another pick is still being read. The delegate hears of it on a later turn of the main queue.
    bool pickItem(std::size_t index);
    // The user taps Cancel; a pick still being read is dropped.
    bool cancel();

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    bool offers(bool isMovie) const;
    // Read on a worker: they touch no picker state.
    static std::optional<URL> copyToTemporaryFolder(const std::string& path);
    static UIImagePickerControllerInfo infoFor(const UIImagePickerLibraryItem& item);
    void showPickUnderWay(std::size_t index);
    void endPick();
    void deliver(std::uint64_t pick, const UIImagePickerControllerInfo& info);

    std::optional<std::vector<UIImagePickerLibraryItem>> items_;
    std::shared_ptr<UIImagePickerThumbnailLoader> thumbnails_;
    std::shared_ptr<UIScrollViewDelegate> gridWatch_;
    std::shared_ptr<std::vector<std::weak_ptr<UIButton>>> cells_;
    // The pick being read (0: none); a result for another number is stale.
    std::uint64_t pickUnderWay_ = 0;
    std::uint64_t picksBegun_ = 0;
    std::weak_ptr<UIView> pickFeedback_;
};
