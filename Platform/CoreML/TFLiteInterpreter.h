#pragma once
// Runs a .tflite model on the processor through LibTorch. Weights are laid out for LibTorch
// once at construction; invoke() reuses the input and output buffers, and the allocator is
// told once to keep freed blocks, so repeated runs do not churn memory. Convolutions run on the
// calling thread; at most the given number of threads work on the other operators and on the
// preparation. One is right for the bundled networks: a second thread gains a few percent of a
// run and keeps a pool of waiting threads alive.

#include "Platform/CoreML/TFLiteModel.h"

#include <memory>
#include <vector>

// Convolutions run on kernels whose weights were packed once for them, or on LibTorch's general
// convolution, which is kept to check the packed kernels against.
enum class TFLiteKernels { packed, general };

class TFLiteInterpreter {
public:
    // Throws MLModelError when the model's inputs are not fixed-size float32 tensors.
    explicit TFLiteInterpreter(std::shared_ptr<const TFLiteModel> model, int threads = 1,
                               TFLiteKernels kernels = TFLiteKernels::packed);
    ~TFLiteInterpreter();
    TFLiteInterpreter(const TFLiteInterpreter&) = delete;
    TFLiteInterpreter& operator=(const TFLiteInterpreter&) = delete;

    // Shapes as the file gives them (NHWC for pictures); data in that layout.
    const std::vector<int>& inputShape(size_t index = 0) const;
    float* inputData(size_t index = 0);
    void invoke();
    size_t outputCount() const;
    const std::vector<int>& outputShape(size_t index) const;
    const float* outputData(size_t index) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
