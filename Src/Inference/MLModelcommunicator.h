#pragma once
// Runs a Core ML model on a picture through Vision (stretched to the model's input) and
// answers with a picture.

#include "Platform/CoreML/MLModel.h"
#include "Platform/UIKit/UIImage.h"

#include <functional>
#include <memory>

class VNCoreMLModel;

class MLModelcommunicator {
public:
    // Stops the program when Vision cannot wrap the model.
    explicit MLModelcommunicator(const std::shared_ptr<MLModel>& model);
    ~MLModelcommunicator();

    // Synchronous; the completion runs here at most once: the first pixel-buffer result as a
    // picture, a multi-array result mapped from −1 (black) to 1 (white), or nullptr on error.
    void predict(const CGImageRef& image, const std::function<void(UIImageRef)>& completion);

    // A multi-array of one plane ({H, W}) or three ({3, H, W}), leading 1s ignored, as a picture.
    static UIImageRef pictureFromMultiArray(const MLMultiArray& array);

    std::shared_ptr<VNCoreMLModel> visionModel;
};
