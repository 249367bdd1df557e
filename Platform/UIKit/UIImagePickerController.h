#pragma once
// The system image picker: shows the photo library's pictures (and movies, when asked) as
// a grid and answers through its delegate as the platform does. The grid shows at once with
// grey cells; their pictures are made on workers, the ones in view first, and fill in as they come. A chosen file is copied
// into the picker's own temporary folder and handed back with the decoded picture.
// The library itself is supplied by the photo framework (setLibrarySource), so UIKit
// knows nothing of it; tests choose with pickItem and cancel.

#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PHAsset;
class UIImagePickerController;
class UIImagePickerThumbnailLoader;
class UIScrollViewDelegate;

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
    // The user taps the entry: false when there is no such entry or the picker is not on screen.
    bool pickItem(std::size_t index);
    // The user taps Cancel.
    bool cancel();

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    bool offers(bool isMovie) const;
    std::optional<URL> copyToTemporaryFolder(const std::string& path) const;
    UIImagePickerControllerInfo infoFor(const UIImagePickerLibraryItem& item) const;

    std::optional<std::vector<UIImagePickerLibraryItem>> items_;
    std::shared_ptr<UIImagePickerThumbnailLoader> thumbnails_;
    std::shared_ptr<UIScrollViewDelegate> gridWatch_;
};
