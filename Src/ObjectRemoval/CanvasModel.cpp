/*
 * Holds a picture and a mask as one pair, and stops with a fatal error when a getter is called for
 * one that is absent.
 */
#include "Src/ObjectRemoval/CanvasModel.h"

#include "Platform/Foundation/Log.h"

void CanvasModel::setImages(UIImageRef image, UIImageRef mask) {
    originalImage = std::move(image);
    maskImage = std::move(mask);
}

UIImageRef CanvasModel::currentOriginalImage() const {
    if (!originalImage) fatalError("Original Image not found");
    return originalImage;
}

UIImageRef CanvasModel::currentMaskImage() const {
    if (!maskImage) fatalError("Mask Image not found");
    return maskImage;
}
