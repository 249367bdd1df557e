/*
 * Builds a project from its three pictures and keeps the cut-out in step with the mask by changing
 * both in setMask.
 */
#include "Src/BlurAndDoubleExposure/DoubleExpoModel.h"

#include "Platform/Foundation/Log.h"

DoubleExpoModel::DoubleExpoModel(const UIImageRef& image, const UIImageRef& mask, const UIImageRef& overlay)
    : maskedDrawer(std::make_shared<MaskedMetalDrawer>()) {
    if (!image || !mask || !overlay) fatalError("DoubleExpoModel: a photo, a mask and an overlay are required");
    originalImageModel = std::make_shared<ImageModel>(image);
    overlayImageModel = std::make_shared<ImageModel>(overlay);
    // Comes after originalImageModel is set, because setMask cuts the person out of that photo.
    setMask(mask);
}

CGSize DoubleExpoModel::imageSize() const { return originalImageModel->image->size(); }

std::pair<UIImageRef, UIImageRef> DoubleExpoModel::imageAndMask() const {
    if (!maskImage) fatalError("DoubleExpoModel: no mask");
    return {originalImageModel->image, maskImage};
}

void DoubleExpoModel::setMask(const UIImageRef& mask) {
    maskImage = mask;
    auto cutout = maskedDrawer->maskedImage(originalImageModel->image, mask);
    if (!cutout) fatalError("DoubleExpoModel: the person cut-out could not be rendered");
    // A new ImageModel replaces the old one, so readers must fetch it from the project again, as
    // composeFrame does.
    maskedImageModel = std::make_shared<ImageModel>(cutout);
}
