/*
 * Assembles a one-subgraph .tflite model in memory and returns its bytes. Adding a tensor or an
 * operator appends a finished table to the shared flatbuffer and keeps its offset; operators then
 * refer to tensors, and to their own operator codes, by position in the collected lists. Tensors
 * are therefore added before the operators that use them, and finish comes last to tie everything
 * into one model.
 */
#include "tests/Platform/CoreML/TFLiteFileBuilder.h"

#include <cmath>
#include <cstring>

namespace {

std::uint16_t floatToHalf(float value) {
    // Test values are small and normal: round the mantissa to ten bits.
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const std::uint16_t sign = (bits >> 16) & 0x8000;
    // Zero, of either sign, leaves early: its exponent field of 0 would rebias to -112 and spoil
    // the shift below.
    if (value == 0) return sign;
    const int exponent = static_cast<int>((bits >> 23) & 255) - 127 + 15;
    const std::uint32_t mantissa = bits & 0x7fffff;
    // Adding 0x1000, half of the lowest bit kept, rounds to nearest. For -1.25 the sign is 0x8000,
    // the exponent 15 and the mantissa 0x200000, giving 0x8000 | 0x3c00 | 0x100 = 0xbd00.
    return static_cast<std::uint16_t>(sign | (exponent << 10) | ((mantissa + 0x1000) >> 13));
}

template <typename T>
std::vector<std::uint8_t> bytesOf(const std::vector<T>& values) {
    std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

}  // namespace

TFLiteFileBuilder::TFLiteFileBuilder() {
    buffers_.push_back(tflite::CreateBuffer(fbb_));  // buffer 0 is the empty one by convention
}

int TFLiteFileBuilder::tensor(const std::vector<int>& shape, tflite::TensorType type,
                              const std::vector<std::uint8_t>& bytes) {
    // Tensors without data share buffer 0 from the constructor, so the first one with data gets
    // index 1.
    uint32_t buffer = 0;
    if (!bytes.empty()) {
        buffer = static_cast<uint32_t>(buffers_.size());
        buffers_.push_back(tflite::CreateBufferDirect(fbb_, &bytes));
    }
    const std::string name = "t" + std::to_string(tensors_.size());
    tensors_.push_back(tflite::CreateTensorDirect(fbb_, &shape, type, buffer, name.c_str()));
    return static_cast<int>(tensors_.size()) - 1;
}

int TFLiteFileBuilder::activation(const std::vector<int>& shape) {
    return tensor(shape, tflite::TensorType_FLOAT32, {});
}

int TFLiteFileBuilder::constant(const std::vector<int>& shape, const std::vector<float>& values) {
    return tensor(shape, tflite::TensorType_FLOAT32, bytesOf(values));
}

int TFLiteFileBuilder::halfConstant(const std::vector<int>& shape, const std::vector<float>& values) {
    std::vector<std::uint16_t> halves;
    for (float v : values) halves.push_back(floatToHalf(v));
    return tensor(shape, tflite::TensorType_FLOAT16, bytesOf(halves));
}

int TFLiteFileBuilder::intConstant(const std::vector<int>& shape, const std::vector<std::int32_t>& values) {
    return tensor(shape, tflite::TensorType_INT32, bytesOf(values));
}

int TFLiteFileBuilder::opcode(int builtin, const std::string& custom) {
    // A repeated operator reuses its entry. The name is part of the key because custom operators
    // share code 32.
    for (size_t i = 0; i < codes_.size(); ++i)
        if (codes_[i] == std::make_pair(builtin, custom)) return static_cast<int>(i);
    codes_.emplace_back(builtin, custom);
    return static_cast<int>(codes_.size()) - 1;
}

void TFLiteFileBuilder::builtin(int code, const std::vector<int>& inputs, const std::vector<int>& outputs,
                                const Options& options) {
    // The options table has to be complete before the operator table begins, as flatbuffers cannot
    // build one table inside another.
    const auto [type, table] =
        options ? options(fbb_) : std::make_pair(tflite::BuiltinOptions_NONE, flatbuffers::Offset<void>());
    operators_.push_back(tflite::CreateOperatorDirect(fbb_, opcode(code, ""), &inputs, &outputs, type, table));
}

void TFLiteFileBuilder::custom(const std::string& name, const std::vector<int>& inputs, const std::vector<int>& outputs,
                               const std::vector<std::uint8_t>& options) {
    operators_.push_back(tflite::CreateOperatorDirect(fbb_, opcode(32, name), &inputs, &outputs,
                                                      tflite::BuiltinOptions_NONE, 0,
                                                      options.empty() ? nullptr : &options));
}

std::vector<std::uint8_t> TFLiteFileBuilder::finish(const std::vector<int>& inputs, const std::vector<int>& outputs) {
    std::vector<flatbuffers::Offset<tflite::OperatorCode>> codes;
    // Keeps the order of codes_, whose positions the operators already hold. The first code field
    // is a signed byte, so a larger code is capped there and kept whole in the last argument: 150
    // is stored as 127 and 150.
    for (const auto& [builtin, name] : codes_)
        codes.push_back(tflite::CreateOperatorCodeDirect(fbb_, static_cast<int8_t>(std::min(builtin, 127)),
                                                         name.empty() ? nullptr : name.c_str(), 1, builtin));
    const auto graph = tflite::CreateSubGraphDirect(fbb_, &tensors_, &inputs, &outputs, &operators_, "main");
    const std::vector<flatbuffers::Offset<tflite::SubGraph>> graphs{graph};
    const auto model = tflite::CreateModelDirect(fbb_, 3, &codes, &graphs, "test", &buffers_);
    tflite::FinishModelBuffer(fbb_, model);
    // Copied out, so the bytes outlive the builder and its buffer.
    return std::vector<std::uint8_t>(fbb_.GetBufferPointer(), fbb_.GetBufferPointer() + fbb_.GetSize());
}
