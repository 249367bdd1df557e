#pragma once
// A compiled model: a folder "<name>.mlmodelc" holding a TorchScript network "model.pt"
// and its description "model.json" (named image or multi-array inputs and outputs).
// Predictions run the network through LibTorch on the CPU.

#include "Platform/CoreML/MLFeatureValue.h"

#include <memory>
#include <string>
#include <vector>

struct MLModelConfiguration {};
struct MLPredictionOptions {};

struct MLFeatureDescription {
    std::string name;
    bool isImage = false;
    int pixelsWide = 0;
    int pixelsHigh = 0;
    OSType pixelFormat = kCVPixelFormatType_32ARGB;
};

struct MLModelDescription {
    std::vector<MLFeatureDescription> inputs;
    std::vector<MLFeatureDescription> outputs;
};

class MLArrayBatchProvider {
public:
    explicit MLArrayBatchProvider(std::vector<std::shared_ptr<MLFeatureProvider>> array) : array_(std::move(array)) {}
    const std::vector<std::shared_ptr<MLFeatureProvider>>& array() const { return array_; }

private:
    std::vector<std::shared_ptr<MLFeatureProvider>> array_;
};

class MLModel {
public:
    // Throws MLModelError when the folder holds no readable model.
    static std::shared_ptr<MLModel> modelWithContentsOfURL(const std::string& path,
                                                           const MLModelConfiguration& configuration = {});
    ~MLModel();

    const MLModelDescription& modelDescription() const { return description_; }
    // Image inputs are read as RGB planes in 0…1; image outputs (values 0…1, one channel
    // or three) become ARGB pixel buffers, other outputs multi-arrays. Throws MLModelError.
    std::shared_ptr<MLFeatureProvider> predictionFromFeatures(const MLFeatureProvider& input,
                                                              const MLPredictionOptions& options = {}) const;
    std::vector<std::shared_ptr<MLFeatureProvider>> predictionsFromBatch(const MLArrayBatchProvider& batch,
                                                                         const MLPredictionOptions& options = {}) const;

    struct Network;

private:
    MLModel(MLModelDescription description, std::unique_ptr<Network> network);
    MLModelDescription description_;
    std::unique_ptr<Network> network_;
};
