#pragma once
// One choice of the frame picker: a frame picture on disk, or the none choice (row 0).

#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/UIImage.h"

#include <optional>

class PortraitAssetModel {
public:
    PortraitAssetModel(std::optional<URL> assetURL, std::optional<URL> thumbURL, int indexNo);
    virtual ~PortraitAssetModel() = default;

    std::optional<URL> assetURL;
    std::optional<URL> thumbURL;
    int indexNo;

    // "TransparentImage" for the none choice, else the frame picture (decoded once, cached).
    virtual UIImageRef getAssetImage() const;
};
