/*
 * Offers tests a builder whose tensor calls return indexes and whose operator calls take them,
 * until finish turns the lot into file bytes. One builder makes one file, because the tables are
 * written into a single flatbuffer that finish closes.
 */
#pragma once
// Writes small .tflite files in tests: tensors, constants and operators, one subgraph.

#include "Platform/CoreML/TFLiteSchema_generated.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TFLiteFileBuilder {
public:
    using Options =
        std::function<std::pair<tflite::BuiltinOptions, flatbuffers::Offset<void>>(flatbuffers::FlatBufferBuilder&)>;

    TFLiteFileBuilder();
    int activation(const std::vector<int>& shape);
    int constant(const std::vector<int>& shape, const std::vector<float>& values);
    int halfConstant(const std::vector<int>& shape, const std::vector<float>& values);  // stored as FLOAT16
    int intConstant(const std::vector<int>& shape, const std::vector<std::int32_t>& values);
    // The options callback runs during this call, on the builder's own flatbuffer; without one the
    // operator is written with no options table.
    void builtin(int code, const std::vector<int>& inputs, const std::vector<int>& outputs,
                 const Options& options = {});
    void custom(const std::string& name, const std::vector<int>& inputs, const std::vector<int>& outputs,
                const std::vector<std::uint8_t>& options = {});
    std::vector<std::uint8_t> finish(const std::vector<int>& inputs, const std::vector<int>& outputs);

    flatbuffers::FlatBufferBuilder& fbb() { return fbb_; }

private:
    // The public tensor calls all end here; empty bytes mean a tensor that is computed or fed at
    // run time.
    int tensor(const std::vector<int>& shape, tflite::TensorType type, const std::vector<std::uint8_t>& bytes);
    int opcode(int builtin, const std::string& custom);

    // The offsets below are positions inside this buffer and mean nothing in another one.
    flatbuffers::FlatBufferBuilder fbb_;
    std::vector<flatbuffers::Offset<tflite::Tensor>> tensors_;
    std::vector<flatbuffers::Offset<tflite::Buffer>> buffers_;
    std::vector<flatbuffers::Offset<tflite::Operator>> operators_;
    // Distinct pairs of builtin code and custom name; a builtin has an empty name.
    std::vector<std::pair<int, std::string>> codes_;
};

// Builtin codes the tests use.
enum TestOpCode : int {
    kTestAdd = 0,
    kTestAveragePool = 1,
    kTestConcatenation = 2,
    kTestConv = 3,
    kTestDepthwise = 4,
    kTestDequantize = 6,
    kTestLogistic = 14,
    kTestMaxPool = 17,
    kTestMul = 18,
    kTestRelu = 19,
    kTestReshape = 22,
    kTestResize = 23,
    kTestPad = 34,
    kTestMean = 40,
    kTestHardSwish = 117,
    // The refusal test uses this as an operator the loader does not know.
    kTestSoftmax = 25,
};
