/*
 * Resolves a choice to its picture: index 0 is tested before the URL, and any other index without
 * an asset URL gives null.
 */
#include "Src/Portrait/PortraitAssetModel.h"

#include "Src/Services/PictureFileCache.h"

PortraitAssetModel::PortraitAssetModel(std::optional<URL> asset, std::optional<URL> thumb, int index)
    : assetURL(std::move(asset)), thumbURL(std::move(thumb)), indexNo(index) {}

UIImageRef PortraitAssetModel::getAssetImage() const {
    if (indexNo == 0) return UIImage::named("TransparentImage");
    if (!assetURL) return nullptr;
    return PictureFileCache::shared().picture(*assetURL);
}
