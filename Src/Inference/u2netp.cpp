/*
 * Wraps a Core ML segmentation model in typed inputs and outputs. An input turns a picture into a
 * pixel buffer and offers it to the model by feature name; predict passes it on and wraps the
 * answer, whose buffers are looked up by name. Loading can be done directly through a constructor
 * or on a background queue, where an MLModelError reaches the completion as a value instead of
 * being thrown.
 */
#include "Src/Inference/u2netp.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Bundle.h"

namespace {
constexpr int kSide = 320;
}

u2netpInput::u2netpInput(const CGImageRef& image) { setIn_0(image); }

std::shared_ptr<u2netpInput> u2netpInput::fromImageAtURL(const std::string& path) {
    // The typed null picks the pixel buffer constructor over the CGImage one. The input stays
    // empty until the next line fills it.
    auto input = std::make_shared<u2netpInput>(CVPixelBufferRef());
    input->setIn_0WithURL(path);
    return input;
}

void u2netpInput::setIn_0(const CGImageRef& image) {
    // The feature value serves only to scale and convert the picture; just its pixel buffer is
    // kept. If the conversion throws, in_0 keeps its earlier buffer.
    in_0 = MLFeatureValue::featureValueWithCGImage(image, kSide, kSide, kCVPixelFormatType_32ARGB)->imageBufferValue();
}

void u2netpInput::setIn_0WithURL(const std::string& path) {
    in_0 = MLFeatureValue::featureValueWithImageAtURL(path, kSide, kSide, kCVPixelFormatType_32ARGB)->imageBufferValue();
}

std::shared_ptr<MLFeatureValue> u2netpInput::featureValueForName(const std::string& name) const {
    if (name != "in_0") return nullptr;
    // Wrapped anew on each request, so a buffer set after construction is the one the model sees.
    return MLFeatureValue::featureValueWithPixelBuffer(in_0);
}

u2netpOutput::u2netpOutput(CVPixelBufferRef p0, CVPixelBufferRef p1, CVPixelBufferRef p2, CVPixelBufferRef p3,
                           CVPixelBufferRef p4, CVPixelBufferRef p5, CVPixelBufferRef p6) {
    std::map<std::string, std::shared_ptr<MLFeatureValue>> features;
    const CVPixelBufferRef buffers[] = {p0, p1, p2, p3, p4, p5, p6};
    // A buffer's position decides its name, p0 becoming "out_p0" and p6 "out_p6", so the array
    // order must follow the parameters.
    for (int i = 0; i < 7; ++i)
        features["out_p" + std::to_string(i)] = MLFeatureValue::featureValueWithPixelBuffer(buffers[i]);
    provider = std::make_shared<MLDictionaryFeatureProvider>(std::move(features));
}

CVPixelBufferRef u2netpOutput::output(const std::string& name) const {
    auto value = provider->featureValueForName(name);
    // A name the provider does not know gives nullptr instead of an error.
    return value ? value->imageBufferValue() : nullptr;
}

std::string u2netp::modelURL() { return Bundle::main().resourcePath() + "/u2netp.mlmodelc"; }

u2netp::u2netp(const MLModelConfiguration& configuration) : u2netp(modelURL(), configuration) {}

u2netp::u2netp(const std::string& url, const MLModelConfiguration& configuration)
    : model(MLModel::modelWithContentsOfURL(url, configuration)) {}

void u2netp::load(const MLModelConfiguration& configuration, std::function<void(LoadResult)> completion) {
    load(modelURL(), configuration, std::move(completion));
}

void u2netp::load(const std::string& url, const MLModelConfiguration& configuration,
                  std::function<void(LoadResult)> completion) {
    // Everything is captured by value because load returns before the block runs, when the
    // caller's references may already be gone.
    DispatchQueue::global()->async([url, configuration, completion] {
        try {
            auto loaded = std::make_shared<u2netp>(url, configuration);
            // An empty completion is allowed; the loaded model is then simply released.
            if (completion) completion(loaded);
        } catch (const MLModelError& error) {
            if (completion) completion(error);
        }
    });
}

std::shared_ptr<u2netpOutput> u2netp::predict(const u2netpInput& input) const {
    return predict(input, MLPredictionOptions());
}

std::shared_ptr<u2netpOutput> u2netp::predict(const u2netpInput& input, const MLPredictionOptions& options) const {
    // The input is itself a feature provider, so it goes to the model without being repacked.
    return std::make_shared<u2netpOutput>(model->predictionFromFeatures(input, options));
}

std::shared_ptr<u2netpOutput> u2netp::predict(CVPixelBufferRef in_0) const { return predict(u2netpInput(in_0)); }

std::vector<std::shared_ptr<u2netpOutput>> u2netp::predictBatch(const std::vector<std::shared_ptr<u2netpInput>>& inputs,
                                                                const MLPredictionOptions& options) const {
    // Copies the shared pointers as their base type, which keeps the inputs alive during the
    // batch.
    std::vector<std::shared_ptr<MLFeatureProvider>> providers(inputs.begin(), inputs.end());
    std::vector<std::shared_ptr<u2netpOutput>> outputs;
    // Outputs keep the order in which the model returns its results.
    for (auto& result : model->predictionsFromBatch(MLArrayBatchProvider(providers), options))
        outputs.push_back(std::make_shared<u2netpOutput>(result));
    return outputs;
}
