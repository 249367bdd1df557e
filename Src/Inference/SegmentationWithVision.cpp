/*
 * Gets a person mask from Vision's own segmentation request, with no model file to load.
 * personMask performs the request, takes its first observation and converts the pixel buffer with
 * pictureFromPixelBuffer, which MLModelcommunicator uses too. Each failure is answered with
 * nullptr, so callers need only one check.
 */
#include "Src/Inference/SegmentationWithVision.h"

#include "Platform/Foundation/Log.h"
#include "Platform/CoreML/MLFeatureValue.h"
#include "Platform/Vision/VNRequestHandler.h"

UIImageRef pictureFromPixelBuffer(const CVPixelBufferRef& buffer) {
    CGImageRef bitmap = CGImageFromPixelBuffer(buffer);
    return bitmap ? UIImage::create(bitmap, 1, UIImageOrientation::up) : nullptr;
}

UIImageRef SegmentationWithVision::personMask(const UIImage& image) {
    auto request = std::make_shared<VNGeneratePersonSegmentationRequest>();
    if (!image.cgImage()) {
        Log::print("Missing required images");
        return nullptr;
    }
    VNImageRequestHandler handler(image.cgImage());
    if (!handler.perform({request})) {
        Log::print("Error processing person segmentation request");
        return nullptr;
    }
    const auto& results = request->results();
    std::shared_ptr<VNPixelBufferObservation> observation;
    // The cast gives null for another kind of observation, so missing, empty and unexpected
    // results all end in the check below.
    if (results && !results->empty()) observation = std::dynamic_pointer_cast<VNPixelBufferObservation>(results->front());
    if (!observation) {
        Log::print("Error generating person segmentation mask");
        return nullptr;
    }
    return pictureFromPixelBuffer(observation->pixelBuffer);
}
