#pragma once
// A .tflite model read into plain structures: float32 activations, constant tensors as
// float32 or int32 values (FLOAT16 weights folded to float32 here, so DEQUANTIZE never runs),
// and the operators in execution order. Every file passes the flatbuffers verifier first;
// a damaged or foreign file, or an operator the interpreter does not know, is refused with
// an MLModelError that names the cause.

#include "Platform/CoreML/MLFeatureValue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class TFLiteOp {
    conv2d,
    depthwiseConv2d,
    add,
    mul,
    relu,
    hardSwish,
    logistic,
    averagePool2d,
    maxPool2d,
    mean,
    pad,
    reshape,
    concatenation,
    resizeBilinear,
    transposeConv2dBias,
};

enum class TFLiteActivation { none, relu, reluMinus1To1, relu6, tanh };

struct TFLiteTensor {
    std::string name;
    std::vector<int> shape;  // as the file gives it (NHWC for pictures)
    bool isConstant = false;
    std::vector<float> floats;       // constant float data
    std::vector<std::int32_t> ints;  // constant int32 data
    size_t elementCount() const;
};

struct TFLiteOperator {
    TFLiteOp op = TFLiteOp::add;
    std::string name;                  // the file's operator name, for messages
    std::vector<int> inputs, outputs;  // tensor indices; -1 marks an omitted optional input
    bool samePadding = false;
    int strideW = 1, strideH = 1, dilationW = 1, dilationH = 1;
    int filterW = 1, filterH = 1;
    int axis = 0;
    bool alignCorners = false, halfPixelCenters = false, keepDims = false;
    TFLiteActivation activation = TFLiteActivation::none;
};

class TFLiteModel {
public:
    // Throws MLModelError when the file cannot be read or is refused.
    static std::shared_ptr<TFLiteModel> fromFile(const std::string& path);
    static std::shared_ptr<TFLiteModel> fromBytes(const std::vector<std::uint8_t>& bytes);

    const std::vector<TFLiteTensor>& tensors() const { return tensors_; }
    const std::vector<TFLiteOperator>& operators() const { return operators_; }
    const std::vector<int>& inputs() const { return inputs_; }
    const std::vector<int>& outputs() const { return outputs_; }

private:
    std::vector<TFLiteTensor> tensors_;
    std::vector<TFLiteOperator> operators_;
    std::vector<int> inputs_, outputs_;
    friend class TFLiteModelReader;
};

// The bytes of a file; throws MLModelError when it is missing, cannot be read or is not a
// regular file (a folder, a FIFO: refused, never waited on).
std::vector<std::uint8_t> contentsOfModelFile(const std::string& path);
