#pragma once
// What an editing application starts an edit from: the picture to edit and, when it can
// continue an earlier edit, that edit's adjustment data.

#include "Platform/Foundation/URL.h"
#include "Platform/Photos/PHAdjustmentData.h"
#include "Platform/Photos/PHTypes.h"
#include "Platform/UIKit/UIImage.h"

#include <memory>
#include <optional>
#include <string>

class PHContentEditingInput {
public:
    PHContentEditingInput(std::string assetIdentifier, PHAssetMediaType mediaType, URL fullSizeImageURL,
                          PHAdjustmentDataRef adjustmentData)
        : assetIdentifier_(std::move(assetIdentifier)), mediaType_(mediaType),
          fullSizeImageURL_(std::move(fullSizeImageURL)), adjustmentData_(std::move(adjustmentData)) {}

    PHAssetMediaType mediaType() const { return mediaType_; }
    const URL& fullSizeImageURL() const { return fullSizeImageURL_; }
    // Set only when the requester said it can handle the earlier edit's data.
    const PHAdjustmentDataRef& adjustmentData() const { return adjustmentData_; }
    // The picture at fullSizeImageURL, decoded on each call; none when it cannot be read.
    UIImageRef displaySizeImage() const;
    const std::string& assetIdentifier() const { return assetIdentifier_; }

private:
    std::string assetIdentifier_;
    PHAssetMediaType mediaType_;
    URL fullSizeImageURL_;
    PHAdjustmentDataRef adjustmentData_;
};
