/*
 * Loads a TorchScript network with its description and runs predictions on named features. The
 * description fixes the order: inputs are converted to tensors and passed by position, and output
 * tensors are matched to names by position too. Pictures become planar float tensors on the way in
 * and ARGB buffers on the way out; other values are copied as float arrays. Forward passes of one
 * model are serialised by its mutex, while the conversions run outside it. LibTorch failures in
 * loading and in the forward pass surface as MLModelError.
 */
#include "Platform/CoreML/MLModel.h"

#include "Platform/CoreML/MLModelDescriptionReader.h"

#include <torch/script.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

struct MLModel::Network {
    torch::jit::Module module;
    std::mutex mutex;  // a module runs one forward pass at a time
};

namespace {

MLModelDescription readDescription(const std::filesystem::path& file) {
    std::ifstream stream(file);
    if (!stream) throw MLModelError("Missing model description " + file.string());
    const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    return readModelDescription(text);
}

// ARGB or BGRA pixel buffer -> {1, 3, H, W} RGB in 0…1.
at::Tensor tensorFromPixelBuffer(const CVPixelBufferRef& buffer) {
    const CGImageRef image = CGImageFromPixelBuffer(buffer);
    if (!image) throw MLModelError("Unsupported pixel buffer");
    // The tensor only borrows the image's bytes and assumes rows of exactly width × 4, which
    // CGImageFromPixelBuffer packs. The conversion to float below copies them, so the result
    // outlives the image.
    const at::Tensor rgba =
        torch::from_blob(const_cast<std::uint8_t*>(image->data()), {image->height(), image->width(), 4}, at::kByte);
    return rgba.index({"...", torch::indexing::Slice(0, 3)})
        .permute({2, 0, 1})
        .unsqueeze(0)
        .to(at::kFloat)
        .div(255.0)
        .contiguous();
}

// {1, C, H, W} values in 0…1 -> grey (C = 1) or RGB ARGB pixel buffer.
CVPixelBufferRef pixelBufferFromTensor(at::Tensor tensor) {
    tensor = tensor.to(at::kFloat).squeeze(0);
    // Squeezing drops the batch axis; a {1, H, W} output loses its leading axis that way and gets
    // a channel axis back here.
    if (tensor.dim() == 2) tensor = tensor.unsqueeze(0);
    if (tensor.dim() != 3 || (tensor.size(0) != 1 && tensor.size(0) != 3)) throw MLModelError("Output is no image");
    // Grey becomes equal red, green and blue; expand only makes a view, so no data is copied here.
    if (tensor.size(0) == 1) tensor = tensor.expand({3, tensor.size(1), tensor.size(2)});
    // 0.25 becomes 63.75 and rounds to 64; clamping first keeps values outside 0…1 out of the byte
    // conversion. The final layout is H, W, 3 without gaps, which the loop below relies on when it
    // advances rgb by 3.
    const at::Tensor bytes = tensor.clamp(0, 1).mul(255).round().to(at::kByte).permute({1, 2, 0}).contiguous();
    const auto height = static_cast<size_t>(bytes.size(0)), width = static_cast<size_t>(bytes.size(1));
    auto buffer = std::make_shared<CVPixelBuffer>(width, height, kCVPixelFormatType_32ARGB);
    const std::uint8_t* rgb = bytes.data_ptr<std::uint8_t>();
    for (size_t y = 0; y < height; ++y) {
        std::uint8_t* row = buffer->baseAddress() + y * buffer->bytesPerRow();
        for (size_t x = 0; x < width; ++x, rgb += 3) {
            row[4 * x] = 255;
            row[4 * x + 1] = rgb[0];
            row[4 * x + 2] = rgb[1];
            row[4 * x + 3] = rgb[2];
        }
    }
    return buffer;
}

std::shared_ptr<MLMultiArray> multiArrayFromTensor(const at::Tensor& tensor) {
    // A strided view would have its values out of order in memory, so they are packed row-major
    // before the pointer is read.
    const at::Tensor values = tensor.to(at::kFloat).contiguous();
    std::vector<std::int64_t> shape(values.sizes().begin(), values.sizes().end());
    const float* data = values.data_ptr<float>();
    return std::make_shared<MLMultiArray>(shape, std::vector<float>(data, data + values.numel()));
}

}  // namespace

MLModel::MLModel(MLModelDescription description, std::unique_ptr<Network> network)
    : description_(std::move(description)), network_(std::move(network)) {}

// Defined here, where Network is a complete type, as the unique_ptr needs it to delete.
MLModel::~MLModel() = default;

std::shared_ptr<MLModel> MLModel::modelWithContentsOfURL(const std::string& path, const MLModelConfiguration&) {
    const std::filesystem::path folder(path);
    MLModelDescription description = readDescription(folder / "model.json");
    auto network = std::make_unique<Network>();
    try {
        network->module = torch::jit::load((folder / "model.pt").string());
        // Evaluation mode switches off training behaviour such as dropout.
        network->module.eval();
    } catch (const std::exception& error) {
        throw MLModelError(std::string("Cannot load the model: ") + error.what());
    }
    return std::shared_ptr<MLModel>(new MLModel(std::move(description), std::move(network)));
}

std::shared_ptr<MLFeatureProvider> MLModel::predictionFromFeatures(const MLFeatureProvider& input,
                                                                   const MLPredictionOptions&) const {
    std::vector<torch::jit::IValue> arguments;
    for (const MLFeatureDescription& feature : description_.inputs) {
        auto value = input.featureValueForName(feature.name);
        if (!value) throw MLModelError("Missing input feature " + feature.name);
        if (value->imageBufferValue()) {
            arguments.emplace_back(tensorFromPixelBuffer(value->imageBufferValue()));
        } else if (const auto& array = value->multiArrayValue()) {
            // The clone gives the network its own copy instead of a view of the caller's array.
            arguments.emplace_back(torch::from_blob(array->dataPointer(), array->shape(), at::kFloat).clone());
        } else {
            throw MLModelError("Empty input feature " + feature.name);
        }
    }
    std::vector<at::Tensor> outputs;
    try {
        std::lock_guard<std::mutex> lock(network_->mutex);
        c10::InferenceMode guard(true);
        const torch::jit::IValue result = network_->module.forward(arguments);
        if (result.isTensor())
            outputs.push_back(result.toTensor());
        else if (result.isTuple())
            for (const auto& element : result.toTuple()->elements()) outputs.push_back(element.toTensor());
        else
            throw MLModelError("Unsupported model output");
    } catch (const MLModelError&) {
        // Rethrown as it is, since the handler below would catch it too and wrap its message
        // again.
        throw;
    } catch (const std::exception& error) {
        throw MLModelError(std::string("Prediction failed: ") + error.what());
    }
    // Extra outputs are ignored; only too few is an error.
    if (outputs.size() < description_.outputs.size()) throw MLModelError("The model gave too few outputs");
    std::map<std::string, std::shared_ptr<MLFeatureValue>> features;
    for (size_t i = 0; i < description_.outputs.size(); ++i) {
        const MLFeatureDescription& feature = description_.outputs[i];
        features[feature.name] = feature.isImage
                                     ? MLFeatureValue::featureValueWithPixelBuffer(pixelBufferFromTensor(outputs[i]))
                                     : MLFeatureValue::featureValueWithMultiArray(multiArrayFromTensor(outputs[i]));
    }
    return std::make_shared<MLDictionaryFeatureProvider>(std::move(features));
}

std::vector<std::shared_ptr<MLFeatureProvider>> MLModel::predictionsFromBatch(
    const MLArrayBatchProvider& batch, const MLPredictionOptions& options) const {
    std::vector<std::shared_ptr<MLFeatureProvider>> results;
    // Inputs run one after the other; the first failure throws and the finished results are lost.
    for (const auto& input : batch.array()) results.push_back(predictionFromFeatures(*input, options));
    return results;
}
