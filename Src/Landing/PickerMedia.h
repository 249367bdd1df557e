#pragma once
// One picked item: a picture or a video asset, the photo library's identifier when known,
// and for a video copied out of the picker's temporary file the private copy in
// "PickedVideo", which goes when the item goes.

#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/UIImage.h"
#include "Src/Landing/PickerMediaType.h"

#include <memory>
#include <optional>
#include <string>

class AVAsset;

class PickerMedia {
public:
    static std::shared_ptr<PickerMedia> initWithImage(const UIImageRef& image,
                                                      const std::optional<std::string>& photoLibraryAssetIdentifier);
    static std::shared_ptr<PickerMedia> initWithVideo(const std::shared_ptr<AVAsset>& video,
                                                      const std::optional<std::string>& photoLibraryAssetIdentifier);
    // Copies the file into "PickedVideo" under a fresh name; null (after a console line) when
    // the copy fails.
    static std::shared_ptr<PickerMedia> initWithVideoUrl(const URL& url, const std::optional<std::string>& identifier);
    static URL getPickedVideoDirectory();

    PickerMedia(const PickerMedia&) = delete;
    PickerMedia& operator=(const PickerMedia&) = delete;
    ~PickerMedia();

    std::optional<std::string> getLocalIdentifier() const { return photoLibraryAssetIdentifier; }
    PickerMediaType getMediaType() const { return image ? PickerMediaType::image : PickerMediaType::video; }
    // Exactly one of the two is set.
    const UIImageRef& getImage() const { return image; }
    const std::shared_ptr<AVAsset>& getVideo() const { return video; }
    // The size in whole megabytes (10^6 bytes) as "%f MB"; empty when unknown.
    std::string getMediaMemory() const;

    const std::optional<std::string> photoLibraryAssetIdentifier;
    const std::optional<URL> temporaryFileUrl;

    static std::string megabytesText(std::uint64_t bytes);

private:
    PickerMedia(UIImageRef image, std::shared_ptr<AVAsset> video, std::optional<std::string> identifier,
                std::optional<URL> temporaryFile);

    UIImageRef image;
    std::shared_ptr<AVAsset> video;
};
