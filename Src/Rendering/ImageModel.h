#pragma once
// One layer picture of a composing editor: picture, thumbnail, placement, opacity and texture.

#include <memory>

#include "Platform/Metal/MTLTexture.h"
#include "Src/Rendering/TransformationModel.h"

class UIImage;

class ImageModel {
public:
    explicit ImageModel(std::shared_ptr<UIImage> image);
    virtual ~ImageModel() = default;

    const double maxThumbSize = 128;
    std::shared_ptr<UIImage> image;
    std::shared_ptr<UIImage> thumb;
    std::shared_ptr<TransformationModel> transformation;
    float opacity = 1.0f;
    std::shared_ptr<MTLTexture> _textureMTL;

    // Made from the picture on first use; a picture that cannot become a texture stops the program.
    virtual std::shared_ptr<MTLTexture> textureMTL();
    // Replaces the picture and its texture; thumbnail, placement and opacity stay.
    virtual void updateTexture(std::shared_ptr<UIImage> newImage);
    virtual float aspectRatio() const;
};
