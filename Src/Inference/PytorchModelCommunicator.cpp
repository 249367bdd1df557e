/*
 * Feeds a picture and its mask to the inpainting network as float planes and turns the returned
 * bytes back into a picture. The constructor loads the network and reports the outcome; a failed
 * load leaves module_ null, and inpaint then answers nullptr. In inpaint each failed step answers
 * at once, so the completion is called on every path.
 */
#include "Src/Inference/PytorchModelCommunicator.h"

#include "Platform/Foundation/Log.h"
#include "Src/Inference/TorchModule.h"
#include "Src/Inference/UIImagePlanes.h"

#include <filesystem>

PytorchModelCommunicator::PytorchModelCommunicator(const std::string& modelPath,
                                                   const std::function<void(bool)>& loadCompletion) {
    module_ = TorchModule::initWithFileAtPath(modelPath);
    if (!module_) {
        if (loadCompletion) loadCompletion(false);
        return;
    }
    // Success is reported before the file is deleted, so the file still exists while the
    // completion runs. A failed deletion is only logged and the network stays loaded.
    if (loadCompletion) loadCompletion(true);
    std::error_code error;
    // remove also returns false without an error when the file is absent, hence the separate
    // message below.
    if (std::filesystem::remove(modelPath, error))
        Log::print("PytorchModuleCommunicator:: unzipped model deleted");
    else
        Log::print("PytorchModuleCommunicator:: " + (error ? error.message() : std::string("No such file")));
    Log::print("PytorchModuleCommunicator: pytorch model " + modelPath + " loaded successfully.");
}

PytorchModelCommunicator::~PytorchModelCommunicator() = default;

void PytorchModelCommunicator::inpaint(const UIImage& image, const UIImage& mask,
                                       const std::function<void(UIImageRef)>& completion) {
    auto answer = [&](UIImageRef picture) {
        if (completion) completion(std::move(picture));
    };
    auto imagePixels = planarRGBFloats(image);
    if (!imagePixels) {
        Log::print("Error:: imagePixelBuffer nil");
        return answer(nullptr);
    }
    auto maskPixels = maskFloats(mask);
    if (!maskPixels) {
        Log::print("Error:: maskPixelBuffer nil");
        return answer(nullptr);
    }
    const int width = static_cast<int>(image.size().width);
    const int height = static_cast<int>(image.size().height);
    // The planes must hold what the network is told they hold.
    const size_t plane = static_cast<size_t>(width) * height;
    // For 512 × 512 a plane is 262,144 values, so the picture must supply 786,432 floats and the
    // mask 262,144. The network gets bare pointers and can't check these lengths itself.
    if (!module_ || width <= 0 || height <= 0 || imagePixels->size() != 3 * plane || maskPixels->size() != plane)
        return answer(nullptr);
    UIImageRef picture;
    if (auto bytes = module_->getInpaintedImage(imagePixels->data(), maskPixels->data(), width, height))
        picture = imageProcessHelper_.convertRGBBufferToUIImage(bytes->data(), width, height);
    Log::print("inpainting called.");
    answer(std::move(picture));
}
