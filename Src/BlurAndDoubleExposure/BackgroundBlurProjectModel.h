#pragma once
// One background-blur edit: the photo, the person mask (black on the person) and the blur
// strength, shared by the editor, its canvas container and its Metal canvas.

#include <memory>
#include <utility>

#include "Platform/UIKit/UIImage.h"
#include "Src/Rendering/ImageModel.h"

class BackgroundBlurProjectModel {
public:
    BackgroundBlurProjectModel(const UIImageRef& image, const UIImageRef& mask);
    virtual ~BackgroundBlurProjectModel() = default;

    std::shared_ptr<ImageModel> originalImageModel;
    std::shared_ptr<ImageModel> maskImageModel;
    // Slider units; the canvas blurs with sigma = blurValue × 100 pixels.
    float blurValue = 0.25f;

    virtual CGSize imageSize() const;
    virtual std::pair<UIImageRef, UIImageRef> imageAndMask() const;
};
