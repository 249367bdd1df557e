/*
 * Keeps a photo and its mask as a pair of image models that supply the canvas size, the textures
 * and the images for refining.
 */
#include "Src/BlurAndDoubleExposure/BackgroundBlurProjectModel.h"

#include "Platform/Foundation/Log.h"

BackgroundBlurProjectModel::BackgroundBlurProjectModel(const UIImageRef& image, const UIImageRef& mask) {
    // Later calls dereference the image without a test, so a missing one has to stop here.
    if (!image || !mask) fatalError("BackgroundBlurProjectModel: a photo and a mask are required");
    originalImageModel = std::make_shared<ImageModel>(image);
    maskImageModel = std::make_shared<ImageModel>(mask);
}

CGSize BackgroundBlurProjectModel::imageSize() const { return originalImageModel->image->size(); }

std::pair<UIImageRef, UIImageRef> BackgroundBlurProjectModel::imageAndMask() const {
    return {originalImageModel->image, maskImageModel->image};
}
