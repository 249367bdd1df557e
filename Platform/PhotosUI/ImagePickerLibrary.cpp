// The image picker's view of the photo library: every picture and video file, with its
// asset when the application may read the library.

#include "Platform/Photos/PHAsset.h"
#include "Platform/Photos/PHLibraryStore.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/UIKit/UIImagePickerController.h"

namespace {

bool mayReadLibrary() {
    const auto status = PHPhotoLibrary::authorizationStatus();
    return status == PHAuthorizationStatus::authorized || status == PHAuthorizationStatus::limited;
}

std::vector<UIImagePickerLibraryItem> libraryItems() {
    auto library = PHPhotoLibrary::shared();
    const bool withAssets = mayReadLibrary();
    std::vector<UIImagePickerLibraryItem> items;
    for (const auto& record : library->store().scan()) {
        const bool isMovie = record.mediaType == PHAssetMediaType::video;
        if (record.mediaType != PHAssetMediaType::image && !isMovie) continue;
        items.push_back({library->store().displayPath(record.fileName),
                         withAssets ? std::make_shared<PHAsset>(record) : nullptr, isMovie});
    }
    return items;
}

const bool kLibraryInstalled = (UIImagePickerController::setLibrarySource(libraryItems), true);

}  // namespace
