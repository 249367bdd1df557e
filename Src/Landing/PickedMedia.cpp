/*
 * Maps the picker's media types to platform filters and identifiers, wraps the file operations of
 * the documents folder, and builds picked items. File failures are logged here rather than thrown.
 * A video given by URL is first copied into the app's own folder, and the item then owns that
 * copy: its destructor deletes the file. Items built from a picture or an existing asset own no
 * file, so nothing is deleted for them.
 */
#include "Src/Landing/DDManager.h"
#include "Src/Landing/PickerMedia.h"
#include "Src/Landing/PickerMediaType.h"

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/UniformTypeIdentifiers/UTType.h"

#include <cstdio>
#include <filesystem>

// --- PickerMediaType ---

std::optional<PickerMediaType> pickerMediaTypeFromRawValue(long rawValue) {
    // Casting an unchecked number would give a value that matches no enumerator: 2 is accepted,
    // while 3 and -1 give nullopt.
    if (rawValue < 0 || rawValue > 2) return std::nullopt;
    return static_cast<PickerMediaType>(rawValue);
}

const std::vector<PickerMediaType>& allPickerMediaTypes() {
    static const std::vector<PickerMediaType> all{PickerMediaType::image, PickerMediaType::video,
                                                  PickerMediaType::imageAndVideo};
    return all;
}

std::optional<PHPickerFilter> pickerFilter(PickerMediaType type) {
    switch (type) {
        case PickerMediaType::image: return PHPickerFilter::images;
        case PickerMediaType::video: return PHPickerFilter::videos;
        // An empty result here means no restriction, not an error.
        case PickerMediaType::imageAndVideo: return std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::string> typeIdentifiers(PickerMediaType type) {
    switch (type) {
        case PickerMediaType::image: return {UTType::image().identifier()};
        case PickerMediaType::video: return {UTType::movie().identifier()};
        case PickerMediaType::imageAndVideo: return {UTType::image().identifier(), UTType::movie().identifier()};
    }
    return {};
}

// --- DDManager ---

URL DDManager::getDocumentsDirectory() {
    // Calling front needs a non-empty list, so this relies on the platform reporting a documents
    // directory.
    return FileManager::defaultManager().urls(SearchPathDirectory::documentDirectory).front();
}

URL DDManager::getURL(const URL& base, const std::string& name) { return base.appendingPathComponent(name); }

URL DDManager::getDocumentsURL(const std::string& name) { return getURL(getDocumentsDirectory(), name); }

bool DDManager::fileExists(const URL& url) { return FileManager::defaultManager().fileExists(url.path()); }

URL DDManager::createFolder(const std::string& name) {
    const URL url = getDocumentsURL(name);
    // Created on first use. The URL is returned even when creation fails, so a caller learns of
    // the failure only when it uses the folder.
    if (!fileExists(url)) {
        std::string error;
        if (!FileManager::defaultManager().createDirectory(url.path(), true, &error)) Log::print(error);
    }
    return url;
}

void DDManager::removeItem(const URL& url) {
    std::string error;
    if (!FileManager::defaultManager().removeItem(url.path(), &error)) Log::print(error);
}

// --- PickerMedia ---

PickerMedia::PickerMedia(UIImageRef image, std::shared_ptr<AVAsset> video, std::optional<std::string> identifier,
                         std::optional<URL> temporaryFile)
    : photoLibraryAssetIdentifier(std::move(identifier)),
      temporaryFileUrl(std::move(temporaryFile)),
      image(std::move(image)),
      video(std::move(video)) {}

// Only initWithVideoUrl sets this URL. Because items cannot be copied, no second item tries to
// delete the same file, but anyone still reading the video must keep the item alive.
PickerMedia::~PickerMedia() {
    if (temporaryFileUrl) DDManager::removeItem(*temporaryFileUrl);
}

std::shared_ptr<PickerMedia> PickerMedia::initWithImage(const UIImageRef& image,
                                                        const std::optional<std::string>& identifier) {
    // Plain new is used because the constructor is private and make_shared could not reach it.
    return std::shared_ptr<PickerMedia>(new PickerMedia(image, nullptr, identifier, std::nullopt));
}

std::shared_ptr<PickerMedia> PickerMedia::initWithVideo(const std::shared_ptr<AVAsset>& video,
                                                        const std::optional<std::string>& identifier) {
    return std::shared_ptr<PickerMedia>(new PickerMedia(nullptr, video, identifier, std::nullopt));
}

URL PickerMedia::getPickedVideoDirectory() { return DDManager::createFolder("PickedVideo"); }

std::shared_ptr<PickerMedia> PickerMedia::initWithVideoUrl(const URL& url, const std::optional<std::string>& identifier) {
    const URL folder = getPickedVideoDirectory();
    // A fresh name per copy: two picked videos of one name never share (and delete) a file.
    std::string extension = url.pathExtension();
    // A movie extension is kept; anything else is replaced by the movie type's preferred one, so
    // the copy always carries a name that suits a video.
    if (!UTType::movie().conformsExtension(extension)) extension = UTType::movie().preferredFilenameExtension();
    const URL destination = folder.appendingPathComponent(UUID().uuidString() + "." + extension);
    std::error_code error;
    // Streams the file: a long video is never held in memory.
    std::filesystem::copy_file(url.path(), destination.path(), std::filesystem::copy_options::overwrite_existing, error);
    // The message is logged before the clean-up, since remove writes its own outcome into the same
    // error variable. Removing the destination keeps a partly written copy from staying behind
    // with no item to delete it.
    if (error) {
        Log::print(error.message());
        std::filesystem::remove(destination.path(), error);
        return nullptr;
    }
    // The destination is passed twice: as the asset to play and as the file to delete with the
    // item.
    return std::shared_ptr<PickerMedia>(
        new PickerMedia(nullptr, AVURLAsset::URLAssetWithURL(destination), identifier, destination));
}

std::string PickerMedia::megabytesText(std::uint64_t bytes) {
    char text[64];
    // The division is done on integers, before the conversion, so the fraction is dropped:
    // 12,999,999 bytes give "12.000000 MB" and 999,999 give "0.000000 MB".
    std::snprintf(text, sizeof text, "%f MB", static_cast<double>(bytes / 1000000));
    return text;
}

std::string PickerMedia::getMediaMemory() const {
    if (image) {
        // Measures the picture encoded anew as JPEG at full quality, which can differ from the
        // size of the file it came from.
        auto data = image->jpegData(1.0);
        return data ? megabytesText(data->size()) : std::string();
    }
    // The cast gives null for a video that is not backed by a URL, such as a composition, and the
    // size is then unknown.
    auto fileBacked = std::dynamic_pointer_cast<AVURLAsset>(video);
    if (!fileBacked) return {};
    std::error_code error;
    const auto size = std::filesystem::file_size(fileBacked->url().path(), error);
    if (error) {
        Log::print(error.message());
        return {};
    }
    return megabytesText(size);
}
