#pragma once
// One double-exposure project: the photo, the person mask (black on the person), the person
// cut out from them, and the overlay with its placement and opacity. Shared in place by the
// editor, the canvas container, the Metal canvas and the gesture view.

#include <memory>
#include <utility>

#include "Platform/UIKit/UIImage.h"
#include "Src/Rendering/ImageModel.h"
#include "Src/Rendering/MaskedMetalDrawer.h"

class DoubleExpoModel {
public:
    DoubleExpoModel(const UIImageRef& image, const UIImageRef& mask, const UIImageRef& overlay);
    virtual ~DoubleExpoModel() = default;

    std::shared_ptr<ImageModel> originalImageModel;
    std::shared_ptr<ImageModel> maskedImageModel;
    std::shared_ptr<ImageModel> overlayImageModel;
    const std::shared_ptr<MaskedMetalDrawer> maskedDrawer;
    UIImageRef maskImage;

    virtual CGSize imageSize() const;
    virtual std::pair<UIImageRef, UIImageRef> imageAndMask() const;
    // Keeps the mask and renders the cut-out from it once; the overlay is left as it is.
    virtual void setMask(const UIImageRef& mask);
};
