/*
 * Loads a TorchScript network from disk and runs it on caller-owned float buffers, turning its
 * planar output into interleaved bytes. The factory is the way to get an instance, and it hands
 * one out only after loading has succeeded. LibTorch's exceptions are caught in both the load and
 * the forward pass, logged, and turned into an empty result, so callers test the return value.
 */
#include "Src/Inference/TorchModule.h"

#include "Platform/Foundation/Log.h"

#include <torch/script.h>

#include <chrono>
#include <cmath>
#include <cstdio>

struct TorchModule::Impl {
    torch::jit::Module module;
};

namespace {

// The pattern must hold a single %s. The buffer fits the whole pattern, the value and the
// terminating zero, so nothing is cut off.
std::string format(const char* pattern, const std::string& value) {
    std::vector<char> text(std::strlen(pattern) + value.size() + 1);
    std::snprintf(text.data(), text.size(), pattern, value.c_str());
    return text.data();
}

}  // namespace

TorchModule::TorchModule(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
TorchModule::~TorchModule() = default;

std::shared_ptr<TorchModule> TorchModule::initWithFileAtPath(const std::string& path) {
    try {
        auto impl = std::make_unique<Impl>();
        impl->module = torch::jit::load(path);
        // Switches layers such as dropout and batch normalisation to their inference behaviour.
        impl->module.eval();
        // std::make_shared cannot reach the private constructor, hence the plain new.
        return std::shared_ptr<TorchModule>(new TorchModule(std::move(impl)));
    } catch (const std::exception& error) {
        Log::print(format("TorchModule error in init: %s", path));
        Log::print(format("TorchModule error in init: %s", error.what()));
        return nullptr;
    }
}

// The test is written as a negation so that NaN, for which every comparison is false, also ends at
// 0. Truncation makes 0.5, scaled to 127.5, come out as 127.
std::uint8_t TorchModule::byteFromOutput(float value) {
    const double scaled = static_cast<double>(value) * 255.0;
    // Saturate instead of wrapping: 1.1 is as white as 1.0.
    if (!(scaled > 0)) return 0;
    if (scaled >= 255.0) return 255;
    return static_cast<std::uint8_t>(scaled);
}

std::optional<std::vector<std::uint8_t>> TorchModule::getInpaintedImage(float* image, float* mask, int width,
                                                                        int height) {
    try {
        // from_blob wraps the memory without copying or owning it, so both buffers must stay alive
        // and unchanged until the forward pass is over.
        const at::Tensor imageTensor = torch::from_blob(image, {1, 3, width, height}, at::kFloat);
        const at::Tensor maskTensor = torch::from_blob(mask, {1, 1, width, height}, at::kFloat);
        // Turns off autograd bookkeeping for the rest of the scope.
        c10::InferenceMode guard(true);
        const auto start = std::chrono::steady_clock::now();
        // toTensor throws when the network answers with something other than a single tensor,
        // which ends in the catch below.
        at::Tensor output = impl_->module.forward({imageTensor, maskTensor}).toTensor();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char line[64];
        std::snprintf(line, sizeof line, "inference time:%f", elapsed);
        Log::print(line);

        // The loop below indexes raw memory, which needs 32-bit floats stored without gaps.
        output = output.to(at::kFloat).contiguous();
        const std::int64_t planeSize = static_cast<std::int64_t>(width) * height;
        // A network that answers with fewer values than three planes gives no picture.
        if (output.numel() < 3 * planeSize) return std::nullopt;
        const float* values = output.data_ptr<float>();
        if (values == nullptr) return std::nullopt;

        std::vector<std::uint8_t> bytes(static_cast<size_t>(planeSize) * 3, 0);
        size_t position = 0;
        for (int i = 0; i < width; ++i)
            for (int j = 0; j < height; ++j) {
                // Gathers one pixel from three planes. For a 2 × 2 picture, i = 1 and j = 0 give d
                // = 2, so values 2, 6 and 10 become bytes 6, 7 and 8.
                const std::int64_t d = static_cast<std::int64_t>(i) * width + j;
                bytes[position] = byteFromOutput(values[d]);
                bytes[position + 1] = byteFromOutput(values[d + planeSize]);
                bytes[position + 2] = byteFromOutput(values[d + 2 * planeSize]);
                position += 3;
            }
        return bytes;
    } catch (const std::exception& error) {
        Log::print(format("hERRR:: %s", error.what()));
        return std::nullopt;
    }
}
