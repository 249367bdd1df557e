/*
 * Turns a model run through Vision into one call that hands back a picture. The constructor wraps
 * the model once, and predict builds a new request around that wrapper for every call. The
 * request's callback looks at the first result only: a pixel buffer is converted directly, while a
 * multi-array goes through pictureFromMultiArray. Both routes end in the same answer helper, which
 * tolerates an empty completion.
 */
#include "Src/Inference/MLModelcommunicator.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Vision/VNRequestHandler.h"
#include "Src/Inference/SegmentationWithVision.h"

#include <algorithm>
#include <cmath>

MLModelcommunicator::MLModelcommunicator(const std::shared_ptr<MLModel>& model)
    : visionModel(VNCoreMLModel::modelForMLModel(model)) {
    if (!visionModel) fatalError("Failed to load CoreML model");
}

MLModelcommunicator::~MLModelcommunicator() { Log::print("MLComm: deinit"); }

UIImageRef MLModelcommunicator::pictureFromMultiArray(const MLMultiArray& array) {
    // Leading 1s are dropped, then a bare {H, W} gets one back, so {1, 1, H, W} ends as {1, H, W}
    // and {1, 3, H, W} as {3, H, W}. Other channel counts are refused below.
    std::vector<std::int64_t> shape = array.shape();
    while (shape.size() > 2 && shape.front() == 1) shape.erase(shape.begin());
    if (shape.size() == 2) shape.insert(shape.begin(), 1);
    if (shape.size() != 3 || (shape[0] != 1 && shape[0] != 3) || shape[1] <= 0 || shape[2] <= 0) return nullptr;
    const std::int64_t channels = shape[0], height = shape[1], width = shape[2], plane = height * width;
    std::vector<std::uint8_t> pixels(static_cast<size_t>(plane) * 4);
    for (std::int64_t k = 0; k < plane; ++k)
        for (int c = 0; c < 3; ++c) {
            // Values are stored plane by plane, so the channel picks the plane and k the pixel. A
            // single plane is read three times, which gives grey.
            const float value = array[(channels == 3 ? c : 0) * plane + k];
            // Clamping keeps the result within a byte: −1 gives 0, 0 gives 127.5 and rounds to
            // 128, and 3 counts as 1 and gives 255. NaN passes through the clamp, so the next line
            // turns it into 0.
            const double scaled = (std::clamp(static_cast<double>(value), -1.0, 1.0) + 1.0) * 127.5;
            pixels[4 * k + c] = static_cast<std::uint8_t>(std::lround(std::isnan(scaled) ? 0.0 : scaled));
        }
    for (std::int64_t k = 0; k < plane; ++k) pixels[4 * k + 3] = 255;
    CGImageRef bitmap = CGImage::create(static_cast<int>(width), static_cast<int>(height), std::move(pixels));
    return bitmap ? UIImage::create(bitmap, 1, UIImageOrientation::up) : nullptr;
}

void MLModelcommunicator::predict(const CGImageRef& image, const std::function<void(UIImageRef)>& completion) {
    auto answer = [&](UIImageRef picture) {
        if (completion) completion(std::move(picture));
    };
    auto request = std::make_shared<VNCoreMLRequest>(
        visionModel, [&](VNCoreMLRequest& finished, const std::optional<std::string>& error) {
            if (error) {
                Log::print(*error);
                return answer(nullptr);
            }
            const auto& results = finished.results();
            if (!results || results->empty()) return answer(nullptr);
            const VNObservationRef& first = results->front();
            if (auto buffer = std::dynamic_pointer_cast<VNPixelBufferObservation>(first))
                return answer(pictureFromPixelBuffer(buffer->pixelBuffer));
            if (auto feature = std::dynamic_pointer_cast<VNCoreMLFeatureValueObservation>(first)) {
                const auto& array = feature->featureValue ? feature->featureValue->multiArrayValue() : nullptr;
                return answer(array ? pictureFromMultiArray(*array) : nullptr);
            }
        });
    // Stretching ignores the aspect ratio, so the answer has to be resized to the photo's shape,
    // as MaskGenerator::segment does.
    request->imageCropAndScaleOption = VNImageCropAndScaleOption::scaleFill;
    std::string error;
    if (!VNImageRequestHandler(image).perform({request}, &error) && !image) Log::print(error);
}
