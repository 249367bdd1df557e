#pragma once
// Requests made inside a change block of PHPhotoLibrary::performChanges: a new asset from a
// picture or a file, or a new edit of an existing asset. Outside a change block they are a
// broken invariant, as on the platform.

#include "Platform/Foundation/URL.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/Photos/PHContentEditingOutput.h"
#include "Platform/UIKit/UIImage.h"

#include <memory>
#include <optional>

class PHAssetChangeRequest {
public:
    static std::shared_ptr<PHAssetChangeRequest> creationRequestForAsset(const UIImageRef& image);
    static std::shared_ptr<PHAssetChangeRequest> creationRequestForAssetFromImage(const URL& fileURL);
    static std::shared_ptr<PHAssetChangeRequest> changeRequestForAsset(const PHAsset& asset);

    void setContentEditingOutput(PHContentEditingOutputRef output) { contentEditingOutput_ = std::move(output); }
    const PHContentEditingOutputRef& contentEditingOutput() const { return contentEditingOutput_; }

    // Internal to Photos.
    enum class Kind { createFromImage, createFromFile, edit };
    Kind kind() const { return kind_; }
    const UIImageRef& image() const { return image_; }
    const std::optional<URL>& fileURL() const { return fileURL_; }
    const std::string& assetIdentifier() const { return assetIdentifier_; }

    explicit PHAssetChangeRequest(Kind kind) : kind_(kind) {}

private:
    static std::shared_ptr<PHAssetChangeRequest> enlist(std::shared_ptr<PHAssetChangeRequest> request);

    Kind kind_;
    UIImageRef image_;
    std::optional<URL> fileURL_;
    std::string assetIdentifier_;
    PHContentEditingOutputRef contentEditingOutput_;
};
