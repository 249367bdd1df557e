#include "Src/BackgroundErase/BackgroundEraseModel.h"

#include "Platform/CoreML/MLModel.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Src/Inference/FaceDetection.h"
#include "Src/Inference/ImageResize.h"
#include "Src/Inference/MLModelcommunicator.h"
#include "Src/Inference/MaskGenerator.h"
#include "Src/Inference/PersonMaskPictures.h"
#include "Src/Inference/SegmentationWithVision.h"
#include "Src/Inference/u2netp.h"
#include "Src/BackgroundErase/UIImageInvertedColors.h"
#include "Src/Extensions/UIImageExtensions.h"
#include "Src/Rendering/BackgroundEraseDrawer.h"
#include "Src/Rendering/MTLTextureExtensions.h"
#include "Src/Rendering/RenderingResources.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kWhiteMaskShare = 90;
constexpr CGFloat kFaceCropSide = 512;

CGSize sizeOf(const UIImageRef& image) { return image->size(); }

void requireBitmap(const UIImageRef& image, const char* where) {
    if (!image || !image->cgImage()) fatalError(std::string(where) + ": the picture has no bitmap");
}

}  // namespace

void BackgroundEraseModel::generateMask(const UIImageRef& image, MaskCompletion completion) {
    if (MaskGenerator::usesVisionSegmentation()) {
        auto mask = SegmentationWithVision::personMask(*image);
        if (!mask) return;
        auto atScaleOne = redrawnAtScaleOne(mask);
        if (!atScaleOne) return;
        auto sized = resizedImage(atScaleOne, sizeOf(image));
        if (sized) completion(sized);
        return;
    }
    std::shared_ptr<u2netp> model;
    try {
        model = std::make_shared<u2netp>(MLModelConfiguration());
    } catch (const MLModelError& error) {
        Log::print(std::string("Error: ") + error.what());
        return;
    }
    predictMask(model->model, image, [image, completion](const UIImageRef& modelMask) {
        answerFromModelMask(image, modelMask, completion);
    });
}

void BackgroundEraseModel::answerFromModelMask(const UIImageRef& image, const UIImageRef& modelMask,
                                               const MaskCompletion& completion) {
    auto mask = resizedImage(modelMask, sizeOf(image));
    if (!mask) return;
    if (!cropFace(image)) {
        completion(mask);
        return;
    }
    const CGSize size = sizeOf(image);
    const double share = static_cast<double>(blackPixelCount(*mask)) / (size.height * size.width) * 100;
    if (share >= kWhiteMaskShare) {
        auto white = UIImage::named("white_image_mask.png");
        if (!white) fatalError("white_image_mask.png is missing from the bundle");
        if (auto replacement = resizedImage(white, size)) mask = replacement;
    }
    completion(mask);
}

void BackgroundEraseModel::predictMask(const std::shared_ptr<MLModel>& model, const UIImageRef& image,
                                       MaskCompletion completion) {
    requireBitmap(image, "BackgroundEraseModel.predictMask");
    MLModelcommunicator communicator(model);
    UIImageRef result;
    communicator.predict(image->cgImage(), [&result](UIImageRef picture) { result = std::move(picture); });
    if (!result) return;
    DispatchQueue::main()->async([result, completion = std::move(completion)] {
        if (!redrawnAtScaleOne(result)) return;
        completion(result);
    });
}

UIImageRef BackgroundEraseModel::makeCutout(const UIImageRef& image, const UIImageRef& mask) {
    if (!image || !mask || !image->cgImage() || !mask->cgImage()) return nullptr;
    while (UIApplication::shared()->applicationState() == UIApplicationState::background)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto picture = redrawnAtSize(*image, sizeOf(mask));
    auto maskTexture = RenderingResources::makeTexture(mask);
    auto pictureTexture = RenderingResources::makeTexture(picture);
    if (!maskTexture || !pictureTexture) return nullptr;
    auto output = RenderingResources::makeEmptyTexture(pictureTexture->width(), pictureTexture->height());
    if (!output) return nullptr;
    BackgroundEraseDrawer().draw(pictureTexture, maskTexture, output);
    return toUIImage(output, true);
}

CutoutComposition BackgroundEraseModel::composeCutout(const UIImageRef& image, const UIImageRef& personMask) {
    const CutoutComposition uncut{image, nullptr, nullptr};
    if (!image) return uncut;
    const CGSize size = image->size();
    auto cutout = makeCutout(image, personMask);
    auto overlay = cutout ? redrawnAtSize(*cutout, size) : nullptr;
    auto mask = overlay ? redrawnAtSize(*personMask, size) : nullptr;
    auto inverted = mask ? invertedColors(*mask) : nullptr;
    if (!overlay || !inverted) return uncut;
    // The second pass trims what resampling the cut-out let through at the mask's edge.
    auto overlayTexture = RenderingResources::makeTexture(overlay);
    auto maskTexture = RenderingResources::makeTexture(mask);
    if (overlayTexture && maskTexture) {
        auto output = RenderingResources::makeEmptyTexture(overlayTexture->width(), overlayTexture->height());
        BackgroundEraseDrawer().draw(overlayTexture, maskTexture, output);
        if (auto erased = toUIImage(output, true)) overlay = erased;
    }
    return {overlay, inverted, overlay};
}

UIImageRef BackgroundEraseModel::rotatedImage(const UIImage& image, double degrees) {
    const CGSize size = image.size();
    const double radians = degrees * kPi / 180;
    const double c = std::abs(std::cos(radians));
    const double s = std::abs(std::sin(radians));
    // The frame of a view of the picture's size under the rotation.
    const CGSize canvas{size.width * c + size.height * s, size.width * s + size.height * c};
    UIGraphicsBeginImageContextWithOptions(canvas, false, 1);
    auto context = UIGraphicsGetCurrentContext();
    if (!context) {
        UIGraphicsEndImageContext();
        return nullptr;
    }
    context->translateBy(canvas.width / 2, canvas.height / 2);
    context->rotate(radians);
    context->scaleBy(1, -1);
    context->draw(image.cgImage(), CGRect{{-size.width / 2, -size.height / 2}, size});
    auto turned = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return turned;
}

UIImageRef BackgroundEraseModel::cropFace(const UIImageRef& image) {
    requireBitmap(image, "BackgroundEraseModel.cropFace");
    FaceDetection detection;
    if (!detection.detectFace(image->cgImage())) return nullptr;
    auto turned = rotatedImage(*image, detection.eyeLineAngle());
    if (!turned || !turned->cgImage() || !detection.detectFace(turned->cgImage())) return nullptr;
    auto box = detection.faceBoundingBox(0);
    if (!box) return nullptr;

    const CGFloat W = turned->size().width;
    const CGFloat H = turned->size().height;
    const CGFloat faceLeft = box->origin.x * W;
    const CGFloat faceWidth = box->size.width * W;
    const CGFloat F = box->size.height * H;
    const CGFloat faceTop = H - (box->origin.y * H + box->size.height * H);
    const CGRect crop{{std::max<CGFloat>(faceLeft - F / 2, 0), std::max<CGFloat>(faceTop - 1.6 * F / 2, 0)},
                      {std::min(faceWidth + F, W), std::min(2 * F, H)}};
    auto bitmap = turned->cgImage()->cropping(crop);
    // A degenerate face box leaves nothing to crop: no face.
    if (!bitmap) return nullptr;
    return resizedImage(UIImage::create(bitmap), CGSize{kFaceCropSide, kFaceCropSide});
}
