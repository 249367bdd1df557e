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
// Long side of the turned copy the second face search runs on.
constexpr double kFaceSearchSide = 512;

CGSize sizeOf(const UIImageRef& image) { return image->size(); }

// The picture at the size and scale 1: itself when it is upright and has them already, since a
// redraw of a 2048-pixel picture costs the opening of the editor a noticeable share of its time.
UIImageRef redrawnUnlessSized(const UIImageRef& image, CGSize size) {
    const bool sized = image->scale() == 1 && image->imageOrientation() == UIImageOrientation::up &&
                       image->size().width == size.width && image->size().height == size.height;
    return sized ? image : redrawnAtSize(*image, size);
}

void requireBitmap(const UIImageRef& image, const char* where) {
    if (!image || !image->cgImage()) fatalError(std::string(where) + ": the picture has no bitmap");
}

// The frame of a view of the picture's size under the rotation.
CGSize turnedCanvas(CGSize size, double radians) {
    const double c = std::abs(std::cos(radians)), s = std::abs(std::sin(radians));
    return {size.width * c + size.height * s, size.width * s + size.height * c};
}

// The pixels a context of the size holds at scale 1.
CGSize wholePixels(CGSize size) { return {std::ceil(size.width - 1e-9), std::ceil(size.height - 1e-9)}; }

// The picture turned about the canvas centre, in the context's current coordinates.
void drawTurned(CGContext& context, const UIImage& image, double radians, CGSize canvas) {
    const CGSize size = image.size();
    context.translateBy(canvas.width / 2, canvas.height / 2);
    context.rotate(radians);
    context.scaleBy(1, -1);
    context.draw(image.cgImage(), CGRect{{-size.width / 2, -size.height / 2}, size});
}

// The crop around a face box (normalised, origin at the bottom left) of a turned picture of
// W × H pixels: F above and half F beside the face, 2F high, cut to the picture and to whole pixels.
CGRect faceCropIn(CGSize turned, const CGRect& box) {
    const CGFloat W = turned.width, H = turned.height;
    const CGFloat faceLeft = box.origin.x * W;
    const CGFloat faceWidth = box.size.width * W;
    const CGFloat F = box.size.height * H;
    const CGFloat faceTop = H - (box.origin.y * H + box.size.height * H);
    const CGRect crop{{std::max<CGFloat>(faceLeft - F / 2, 0), std::max<CGFloat>(faceTop - 1.6 * F / 2, 0)},
                      {std::min(faceWidth + F, W), std::min(2 * F, H)}};
    return crop.integral().intersection(CGRect{{0, 0}, turned});
}

// Only the crop of the turned picture, drawn from the picture turned the same way and
// stretched to the crop side.
UIImageRef turnedCrop(const UIImage& image, double radians, CGSize canvas, const CGRect& crop) {
    UIGraphicsBeginImageContextWithOptions(CGSize{kFaceCropSide, kFaceCropSide}, false, 1);
    auto context = UIGraphicsGetCurrentContext();
    if (!context) {
        UIGraphicsEndImageContext();
        return nullptr;
    }
    context->scaleBy(kFaceCropSide / crop.size.width, kFaceCropSide / crop.size.height);
    context->translateBy(-crop.origin.x, -crop.origin.y);
    drawTurned(*context, image, radians, canvas);
    auto face = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return face;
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
    auto picture = redrawnUnlessSized(image, sizeOf(mask));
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
    auto overlay = cutout ? redrawnUnlessSized(cutout, size) : nullptr;
    auto mask = overlay ? redrawnUnlessSized(personMask, size) : nullptr;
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

UIImageRef BackgroundEraseModel::rotatedImage(const UIImage& image, double degrees, double scale) {
    const CGSize size = image.size();
    const double radians = degrees * kPi / 180;
    const CGSize canvas = turnedCanvas(size, radians);
    UIGraphicsBeginImageContextWithOptions(canvas, false, scale);
    auto context = UIGraphicsGetCurrentContext();
    if (!context) {
        UIGraphicsEndImageContext();
        return nullptr;
    }
    drawTurned(*context, image, radians, canvas);
    auto turned = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return turned;
}

UIImageRef BackgroundEraseModel::cropFace(const UIImageRef& image) {
    requireBitmap(image, "BackgroundEraseModel.cropFace");
    FaceDetection detection;
    if (!detection.detectFace(image->cgImage())) return nullptr;
    const double degrees = detection.eyeLineAngle();
    // The detector reduces any picture to under 200 pixels, so a turned copy of a few hundred
    // finds the same face as the whole turned picture, at a small part of the drawing.
    const CGSize size = image->size();
    const double scale = std::min(1.0, kFaceSearchSide / std::max(size.width, size.height));
    auto turned = rotatedImage(*image, degrees, scale);
    if (!turned || !turned->cgImage() || !detection.detectFace(turned->cgImage())) return nullptr;
    auto box = detection.faceBoundingBox(0);
    if (!box) return nullptr;
    const double radians = degrees * kPi / 180;
    const CGSize canvas = turnedCanvas(size, radians);
    const CGRect crop = faceCropIn(wholePixels(canvas), *box);
    // A degenerate face box leaves nothing to crop: no face.
    return crop.isEmpty() ? nullptr : turnedCrop(*image, radians, canvas, crop);
}

UIImageRef BackgroundEraseModel::cropFaceFromWholePicture(const UIImageRef& image) {
    requireBitmap(image, "BackgroundEraseModel.cropFace");
    FaceDetection detection;
    if (!detection.detectFace(image->cgImage())) return nullptr;
    auto turned = rotatedImage(*image, detection.eyeLineAngle());
    if (!turned || !turned->cgImage() || !detection.detectFace(turned->cgImage())) return nullptr;
    auto box = detection.faceBoundingBox(0);
    if (!box) return nullptr;
    auto bitmap = turned->cgImage()->cropping(faceCropIn(turned->size(), *box));
    // A degenerate face box leaves nothing to crop: no face.
    if (!bitmap) return nullptr;
    return resizedImage(UIImage::create(bitmap), CGSize{kFaceCropSide, kFaceCropSide});
}
