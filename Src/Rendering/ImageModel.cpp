/*
 * Holds a picture together with what is derived from it. The thumbnail is made once in the
 * constructor, while the texture waits for the first textureMTL call or for updateTexture.
 * Pictures that cannot become textures end in fatalError.
 */
#include "Src/Rendering/ImageModel.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIImage.h"
#include "Src/Extensions/UIImageExtensions.h"
#include "Src/Rendering/RenderingResources.h"

namespace {

std::string describe(const CGSize& size) {
    return "(" + std::to_string(size.width) + ", " + std::to_string(size.height) + ")";
}

std::shared_ptr<MTLTexture> requiredTexture(const std::shared_ptr<UIImage>& image) {
    auto texture = RenderingResources::makeTexture(image);
    if (!texture) fatalError("ImageModel: the picture cannot become a texture");
    return texture;
}

}  // namespace

ImageModel::ImageModel(std::shared_ptr<UIImage> picture)
    : image(std::move(picture)), transformation(std::make_shared<TransformationModel>()) {
    if (!image) fatalError("ImageModel needs a picture");
    thumb = resizedToFitSquare(*image, maxThumbSize);
    Log::print(describe(image->size()) + " " + describe(thumb ? thumb->size() : CGSize{}));
}

std::shared_ptr<MTLTexture> ImageModel::textureMTL() {
    if (!_textureMTL) _textureMTL = requiredTexture(image);
    return _textureMTL;
}

void ImageModel::updateTexture(std::shared_ptr<UIImage> newImage) {
    image = std::move(newImage);
    // Made at once because textureMTL only fills an empty cache and would otherwise go on
    // returning the old picture's texture.
    _textureMTL = requiredTexture(image);
}

float ImageModel::aspectRatio() const {
    // Read from the current picture, so it follows updateTexture; 300 x 200 gives 1.5.
    const CGSize size = image->size();
    return static_cast<float>(size.width / size.height);
}
