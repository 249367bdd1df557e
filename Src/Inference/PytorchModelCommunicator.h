#pragma once
// Loads the inpainting network from an unpacked model file (deleting the file once the
// network is in memory) and answers inpaint requests with a picture.

#include "Platform/UIKit/UIImage.h"
#include "Src/Inference/UIImageHelper.h"

#include <functional>
#include <memory>
#include <string>

class TorchModule;

class PytorchModelCommunicator {
public:
    // The load completion runs here, before the constructor returns.
    PytorchModelCommunicator(const std::string& modelPath, const std::function<void(bool)>& loadCompletion);
    ~PytorchModelCommunicator();

    // Runs on the caller's thread; the completion comes once, before the call returns,
    // with the filled picture or nullptr when no picture could be made.
    void inpaint(const UIImage& image, const UIImage& mask, const std::function<void(UIImageRef)>& completion);

    bool isLoaded() const { return module_ != nullptr; }

private:
    std::shared_ptr<TorchModule> module_;
    UIImageHelper imageProcessHelper_;
};
