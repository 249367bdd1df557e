/*
 * Turns a .tflite flatbuffer into a TFLiteModel of plain tensors and operators, or throws
 * MLModelError with the reason. A path goes through contentsOfModelFile and fromBytes to a
 * short-lived TFLiteModelReader, which verifies the buffer, copies the tensors, then walks the
 * operators in file order. Tensors come first because later steps check their indices against that
 * list. Float16 constants are widened to float on reading and DEQUANTIZE operators are folded
 * away, so neither half floats nor that operator reach the finished model. An operator is appended
 * only once its options and inputs have passed the checks.
 */
#include "Platform/CoreML/TFLiteModel.h"

#include "Platform/CoreML/TFLiteSchema_generated.h"
#include "Platform/Foundation/RegularFile.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>

namespace {

// Builtin operator codes of the format.
enum BuiltinCode : int {
    // These numbers are stored in model files, so they must keep the format's values.
    kAdd = 0,
    kAveragePool2d = 1,
    kConcatenation = 2,
    kConv2d = 3,
    kDepthwiseConv2d = 4,
    kDequantize = 6,
    kLogistic = 14,
    kMaxPool2d = 17,
    kMul = 18,
    kRelu = 19,
    kReshape = 22,
    kResizeBilinear = 23,
    kCustom = 32,
    kPad = 34,
    kMean = 40,
    kHardSwish = 117,
};

// Maps a format code to the model's operator and the name used in messages. DEQUANTIZE and custom
// codes are absent because readOperator handles both before it looks here.
const std::map<int, std::pair<TFLiteOp, const char*>>& builtins() {
    static const std::map<int, std::pair<TFLiteOp, const char*>> table = {
        {kAdd, {TFLiteOp::add, "ADD"}},
        {kAveragePool2d, {TFLiteOp::averagePool2d, "AVERAGE_POOL_2D"}},
        {kConcatenation, {TFLiteOp::concatenation, "CONCATENATION"}},
        {kConv2d, {TFLiteOp::conv2d, "CONV_2D"}},
        {kDepthwiseConv2d, {TFLiteOp::depthwiseConv2d, "DEPTHWISE_CONV_2D"}},
        {kLogistic, {TFLiteOp::logistic, "LOGISTIC"}},
        {kMaxPool2d, {TFLiteOp::maxPool2d, "MAX_POOL_2D"}},
        {kMul, {TFLiteOp::mul, "MUL"}},
        {kRelu, {TFLiteOp::relu, "RELU"}},
        {kReshape, {TFLiteOp::reshape, "RESHAPE"}},
        {kResizeBilinear, {TFLiteOp::resizeBilinear, "RESIZE_BILINEAR"}},
        {kPad, {TFLiteOp::pad, "PAD"}},
        {kMean, {TFLiteOp::mean, "MEAN"}},
        {kHardSwish, {TFLiteOp::hardSwish, "HARD_SWISH"}},
    };
    return table;
}

// Compared with the file's custom code as a whole string; any other custom operator is refused.
constexpr const char* kTransposeConvBias = "Convolution2DTransposeBias";

// Being noreturn lets callers dereference or index right after a failed check has called this, and
// lets a switch end in it without returning a value.
[[noreturn]] void refuse(const std::string& why) { throw MLModelError("Model refused: " + why); }

// Widens an IEEE half: 1 sign bit, 5 exponent bits, 10 mantissa bits. For 0xC100 the sign is 1,
// the exponent 16 and the mantissa 256, so the value is (256 + 1024) * 2^(16 - 25) = 2.5, returned
// as -2.5.
float halfToFloat(std::uint16_t half) {
    const int sign = half >> 15, exponent = (half >> 10) & 31, mantissa = half & 1023;
    float value;
    // Exponent 0 means zero or a subnormal, which has no implicit leading bit: mantissa 1 gives
    // 2^-24. The normal case below adds that bit with | 1024.
    if (exponent == 0)
        value = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31)
        value = mantissa ? NAN : INFINITY;
    else
        value = std::ldexp(static_cast<float>(mantissa | 1024), exponent - 25);
    // Negating rather than multiplying the parts keeps the sign of zero and infinity too.
    return sign ? -value : value;
}

// Activations without a counterpart in TFLiteActivation are refused, since dropping one would
// silently change the results.
TFLiteActivation activationOf(tflite::ActivationFunctionType type) {
    switch (type) {
        case tflite::ActivationFunctionType_NONE: return TFLiteActivation::none;
        case tflite::ActivationFunctionType_RELU: return TFLiteActivation::relu;
        case tflite::ActivationFunctionType_RELU_N1_TO_1: return TFLiteActivation::reluMinus1To1;
        case tflite::ActivationFunctionType_RELU6: return TFLiteActivation::relu6;
        case tflite::ActivationFunctionType_TANH: return TFLiteActivation::tanh;
        default: refuse("unsupported fused activation");
    }
}

// A flatbuffer vector that is absent from the file arrives as null and is treated as empty.
std::vector<int> intsOf(const flatbuffers::Vector<int32_t>* values) {
    return values ? std::vector<int>(values->begin(), values->end()) : std::vector<int>();
}

}  // namespace

// An empty shape is a scalar and counts as 1; a side of zero makes the count 0. For 1x3x2 the
// result is 6.
size_t TFLiteTensor::elementCount() const {
    size_t count = 1;
    for (int side : shape) count *= static_cast<size_t>(std::max(side, 0));
    return count;
}

// Holds the state of one parse. types_ is appended to and never cleared, so use a fresh reader for
// each model.
class TFLiteModelReader {
public:
    explicit TFLiteModelReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    std::shared_ptr<TFLiteModel> read() {
        flatbuffers::Verifier verifier(bytes_.data(), bytes_.size());
        // The order matters: the identifier sits in bytes 4 to 7, so the length is tested before
        // it is read. The verifier then checks the offsets that the accessors below follow without
        // further checks.
        if (bytes_.size() < 8 || !tflite::ModelBufferHasIdentifier(bytes_.data()) ||
            !tflite::VerifyModelBuffer(verifier))
            refuse("not a readable .tflite file");
        file_ = tflite::GetModel(bytes_.data());
        if (!file_->subgraphs() || file_->subgraphs()->size() != 1) refuse("expected exactly one subgraph");
        graph_ = file_->subgraphs()->Get(0);
        model_ = std::make_shared<TFLiteModel>();
        // Must run before checkedIndices and readOperator, which compare indices with the size of
        // the tensor list.
        readTensors();
        model_->inputs_ = checkedIndices(graph_->inputs());
        model_->outputs_ = checkedIndices(graph_->outputs());
        if (model_->inputs_.empty() || model_->outputs_.empty()) refuse("the graph has no inputs or outputs");
        if (graph_->operators())
            for (const tflite::Operator* op : *graph_->operators()) readOperator(*op);
        return model_;
    }

private:
    void readTensors() {
        if (!graph_->tensors()) refuse("the graph has no tensors");
        const auto* buffers = file_->buffers();
        for (const tflite::Tensor* source : *graph_->tensors()) {
            TFLiteTensor tensor;
            tensor.name = source->name() ? source->name()->str() : std::string();
            tensor.shape = intsOf(source->shape());
            for (int side : tensor.shape)
                if (side < 0) refuse("tensor " + tensor.name + " has a negative size");
            // Buffer 0 is the format's conventional empty buffer, so a tensor may name it even
            // when it cannot be found; any other index must exist.
            const tflite::Buffer* buffer =
                buffers && source->buffer() < buffers->size() ? buffers->Get(source->buffer()) : nullptr;
            if (source->buffer() != 0 && !buffer) refuse("tensor " + tensor.name + " names a missing buffer");
            // A tensor with bytes in its buffer is a constant. One without is filled at run time,
            // and for those only float32 and int32 are accepted.
            if (buffer && buffer->data() && buffer->data()->size() > 0)
                readConstant(tensor, source->type(), *buffer->data());
            else if (source->type() != tflite::TensorType_FLOAT32 && source->type() != tflite::TensorType_INT32)
                refuse("tensor " + tensor.name + " is neither float32 nor int32");
            // Pushed together with the tensor so that both lists share one index.
            types_.push_back(source->type());
            model_->tensors_.push_back(std::move(tensor));
        }
    }

    // Copies a constant into the tensor: int32 goes to ints, float32 and float16 both go to
    // floats. Exactly one of the two vectors is filled, and checkArity later uses this to tell the
    // kinds apart.
    void readConstant(TFLiteTensor& tensor, tflite::TensorType type, const flatbuffers::Vector<uint8_t>& data) {
        const size_t count = tensor.elementCount();
        const size_t width = type == tflite::TensorType_FLOAT16 ? 2 : 4;
        if (type != tflite::TensorType_FLOAT32 && type != tflite::TensorType_FLOAT16 &&
            type != tflite::TensorType_INT32)
            refuse("constant " + tensor.name + " has an unsupported type");
        // The byte count must match exactly, as the copies below read count elements. Six elements
        // need 24 bytes as float32 or int32 and 12 as float16.
        if (data.size() != count * width) refuse("constant " + tensor.name + " does not match its shape");
        tensor.isConstant = true;
        const std::uint8_t* raw = data.data();
        if (type == tflite::TensorType_INT32) {
            tensor.ints.resize(count);
            std::memcpy(tensor.ints.data(), raw, count * 4);
        } else if (type == tflite::TensorType_FLOAT32) {
            tensor.floats.resize(count);
            std::memcpy(tensor.floats.data(), raw, count * 4);
        } else {
            tensor.floats.resize(count);
            for (size_t i = 0; i < count; ++i) {
                std::uint16_t half;
                // Copied through memcpy because the data is a plain byte array, not an array of
                // 16-bit objects.
                std::memcpy(&half, raw + 2 * i, 2);
                tensor.floats[i] = halfToFloat(half);
            }
        }
    }

    // Refuses indices outside the tensor list. With optional set, -1 also passes, which is how the
    // format marks an omitted input.
    std::vector<int> checkedIndices(const flatbuffers::Vector<int32_t>* values, bool optional = false) {
        std::vector<int> indices = intsOf(values);
        for (int index : indices)
            if (!(optional && index == -1) && (index < 0 || index >= static_cast<int>(model_->tensors_.size())))
                refuse("a tensor index is out of range");
        return indices;
    }

    void readOperator(const tflite::Operator& source) {
        const auto* codes = file_->operator_codes();
        if (!codes || source.opcode_index() >= codes->size()) refuse("an operator code is out of range");
        const tflite::OperatorCode* code = codes->Get(source.opcode_index());
        // Older files keep the code in the deprecated byte; newer ones in both.
        const int builtin = std::max<int>(code->deprecated_builtin_code(), code->builtin_code());
        TFLiteOperator op;
        // Omitted inputs get through here so that checkArity can refuse them by operator name.
        op.inputs = checkedIndices(source.inputs(), true);
        op.outputs = checkedIndices(source.outputs());
        if (op.outputs.empty()) refuse("an operator has no output");
        // Returns before anything is appended, so a DEQUANTIZE leaves only its changed output
        // tensor behind.
        if (builtin == kDequantize) return foldDequantize(op);
        if (builtin == kCustom) {
            const std::string custom = code->custom_code() ? code->custom_code()->str() : std::string();
            if (custom != kTransposeConvBias) refuse("unknown operator " + custom);
            op.op = TFLiteOp::transposeConv2dBias;
            op.name = custom;
            readTransposeOptions(op, source.custom_options());
        } else {
            const auto found = builtins().find(builtin);
            if (found == builtins().end()) refuse("unknown operator " + builtinName(builtin));
            op.op = found->second.first;
            op.name = found->second.second;
            readOptions(op, source);
        }
        // Comes last because it needs the operator kind and the name that the branches above set.
        checkArity(op);
        model_->operators_.push_back(std::move(op));
    }

    // Names the format gives the codes we meet in the wild but do not run.
    static std::string builtinName(int code) {
        static const std::map<int, const char*> names = {
            {5, "DEPTH_TO_SPACE"},
            {9, "FULLY_CONNECTED"},
            {21, "RELU6"},
            {25, "SOFTMAX"},
            {28, "TANH"},
            {39, "TRANSPOSE"},
            {41, "SUB"},
            {42, "DIV"},
            {49, "SPLIT"},
            {67, "TRANSPOSE_CONV"},
            {97, "RESIZE_NEAREST_NEIGHBOR"},
        };
        // Codes outside the table are reported by number, for example "builtin 200".
        const auto found = names.find(code);
        return found != names.end() ? found->second : "builtin " + std::to_string(code);
    }

    // Turns the output tensor into a constant holding the input's values, which readConstant has
    // already widened. Later operators then see ordinary float weights. The DEQUANTIZE must come
    // before its users in the file, because checkArity tests for constant weights as each operator
    // is read.
    void foldDequantize(const TFLiteOperator& op) {
        if (op.inputs.size() != 1 || op.inputs[0] < 0) refuse("DEQUANTIZE needs one input");
        const TFLiteTensor& input = model_->tensors_[op.inputs[0]];
        TFLiteTensor& output = model_->tensors_[op.outputs[0]];
        if (!input.isConstant || types_[op.inputs[0]] != tflite::TensorType_FLOAT16 || input.shape != output.shape)
            refuse("DEQUANTIZE is supported only for float16 constants");
        output.isConstant = true;
        output.floats = input.floats;
    }

    // Convolutions and pools read padding, strides and the fused activation the same way.
    template <typename Options>
    static void readWindowOptions(TFLiteOperator& op, const Options& o) {
        op.samePadding = o.padding() == tflite::Padding_SAME;
        op.strideW = o.stride_w(), op.strideH = o.stride_h();
        op.activation = activationOf(o.fused_activation_function());
    }

    // Convolutions, pools and concatenations cannot be run without their options and are refused
    // when these are absent. Add, mul, resize and mean keep the defaults of TFLiteOperator
    // instead.
    void readOptions(TFLiteOperator& op, const tflite::Operator& source) {
        auto needs = [&](const void* options) {
            if (!options) refuse(op.name + " lacks its options");
        };
        switch (op.op) {
            case TFLiteOp::conv2d: {
                const auto* o = source.builtin_options_as_Conv2DOptions();
                needs(o);
                readWindowOptions(op, *o);
                op.dilationW = o->dilation_w_factor(), op.dilationH = o->dilation_h_factor();
                break;
            }
            case TFLiteOp::depthwiseConv2d: {
                const auto* o = source.builtin_options_as_DepthwiseConv2DOptions();
                needs(o);
                readWindowOptions(op, *o);
                op.dilationW = o->dilation_w_factor(), op.dilationH = o->dilation_h_factor();
                break;
            }
            case TFLiteOp::averagePool2d:
            case TFLiteOp::maxPool2d: {
                const auto* o = source.builtin_options_as_Pool2DOptions();
                needs(o);
                readWindowOptions(op, *o);
                op.filterW = o->filter_width(), op.filterH = o->filter_height();
                break;
            }
            case TFLiteOp::add:
                if (const auto* o = source.builtin_options_as_AddOptions())
                    op.activation = activationOf(o->fused_activation_function());
                break;
            case TFLiteOp::mul:
                if (const auto* o = source.builtin_options_as_MulOptions())
                    op.activation = activationOf(o->fused_activation_function());
                break;
            case TFLiteOp::concatenation: {
                const auto* o = source.builtin_options_as_ConcatenationOptions();
                needs(o);
                op.axis = o->axis();
                op.activation = activationOf(o->fused_activation_function());
                break;
            }
            case TFLiteOp::resizeBilinear:
                if (const auto* o = source.builtin_options_as_ResizeBilinearOptions()) {
                    op.alignCorners = o->align_corners();
                    op.halfPixelCenters = o->half_pixel_centers();
                }
                break;
            case TFLiteOp::mean:
                if (const auto* o = source.builtin_options_as_ReducerOptions()) op.keepDims = o->keep_dims();
                break;
            // The other operators take nothing from their options but still go through the check
            // below.
            default: break;
        }
        // Runs for every operator handled here, including those that set none of these fields, so
        // their defaults in TFLiteOperator must be at least one.
        if (op.strideW < 1 || op.strideH < 1 || op.dilationW < 1 || op.dilationH < 1 || op.filterW < 1 ||
            op.filterH < 1)
            refuse(op.name + " has a stride, dilation or filter size below one");
    }

    // The custom transposed convolution keeps its parameters as raw integers: padding
    // (1 = same), stride width, stride height. Only same padding at stride 2 is supported.
    void readTransposeOptions(TFLiteOperator& op, const flatbuffers::Vector<uint8_t>* options) {
        // These values stand when the options are absent or shorter than the three 4-byte
        // integers, 12 bytes in all.
        op.samePadding = true;
        op.strideW = op.strideH = 2;
        if (!options || options->size() < 12) return;
        std::int32_t values[3];
        std::memcpy(values, options->data(), sizeof values);
        // Only the values 1, 2, 2 pass; 1, 1, 1 is refused. Bytes after the first 12 are ignored.
        if (values[0] != 1 || values[1] != 2 || values[2] != 2)
            refuse(op.name + " is supported only with same padding and stride 2");
    }

    // Checks the number of inputs and which of them must be constant. Inputs beyond the minimum
    // are accepted.
    void checkArity(const TFLiteOperator& op) {
        size_t minimum = 1;
        switch (op.op) {
            case TFLiteOp::conv2d:
            case TFLiteOp::depthwiseConv2d:
            // The data, the weights and the bias.
            case TFLiteOp::transposeConv2dBias: minimum = 3; break;
            case TFLiteOp::add:
            case TFLiteOp::mul:
            case TFLiteOp::mean:
            case TFLiteOp::pad:
            case TFLiteOp::resizeBilinear: minimum = 2; break;
            default: break;
        }
        if (op.inputs.size() < minimum) refuse(op.name + " has too few inputs");
        // Has to come before the checks below, which use these indices as subscripts and would
        // otherwise run into -1.
        for (int input : op.inputs)
            if (input < 0) refuse(op.name + " omits an input");
        const auto& tensors = model_->tensors_;
        const bool weighted =
            op.op == TFLiteOp::conv2d || op.op == TFLiteOp::depthwiseConv2d || op.op == TFLiteOp::transposeConv2dBias;
        // A constant with no floats is an int32 one, so the last test refuses integer weights.
        // Weights that were float16 pass because foldDequantize has already marked them constant.
        if (weighted && (!tensors[op.inputs[1]].isConstant || !tensors[op.inputs[2]].isConstant ||
                         tensors[op.inputs[1]].shape.size() != 4 || tensors[op.inputs[1]].floats.empty()))
            refuse(op.name + " needs constant float weights and bias");
        const bool constantSecond =
            op.op == TFLiteOp::mean || op.op == TFLiteOp::pad || op.op == TFLiteOp::resizeBilinear;
        // The second input holds the axes of a mean, the amounts of a pad or the target size of a
        // resize, and it must be known when the model is loaded.
        if (constantSecond && (!tensors[op.inputs[1]].isConstant || tensors[op.inputs[1]].ints.empty()))
            refuse(op.name + " needs a constant int32 second input");
    }

    // Not owned: file_ and graph_ point into these bytes, so the caller must keep them alive until
    // read() returns.
    const std::vector<std::uint8_t>& bytes_;
    const tflite::Model* file_ = nullptr;
    const tflite::SubGraph* graph_ = nullptr;
    std::shared_ptr<TFLiteModel> model_;
    // The types as stored in the file, indexed like the model's tensors. foldDequantize needs them
    // because a widened float16 constant looks the same as a float32 one.
    std::vector<tflite::TensorType> types_;
};

// The tensor data is copied while reading, so the caller may release the bytes afterwards.
std::shared_ptr<TFLiteModel> TFLiteModel::fromBytes(const std::vector<std::uint8_t>& bytes) {
    return TFLiteModelReader(bytes).read();
}

std::shared_ptr<TFLiteModel> TFLiteModel::fromFile(const std::string& path) {
    return fromBytes(contentsOfModelFile(path));
}

// Reads until the end of the file is reported instead of relying on the size, so a file that grows
// or shrinks meanwhile is still read to its actual end.
std::vector<std::uint8_t> contentsOfModelFile(const std::string& path) {
    // Plain reads: a stream would throw from deep inside on a folder or a failing disk.
    const RegularFile file(path);
    if (file.missing()) throw MLModelError("Model file missing: " + path);
    const auto unreadable = [&](const std::string& reason) {
        return MLModelError("Model file unreadable: " + path + ": " + reason);
    };
    if (!file.isOpen()) throw unreadable(file.problem());
    // The reported size is only a first guess that usually spares any copying of data already
    // read.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size()));
    std::size_t filled = 0;
    for (;;) {
        // Keeps the requested length above zero, since a read of zero bytes returns 0 and would
        // look like the end. A 1000-byte file fills the buffer, grows it to 66536, gets 0 on the
        // next read and is cut back to 1000 below.
        if (filled == bytes.size()) bytes.resize(bytes.size() + 65536);
        const ssize_t got = read(file.descriptor(), bytes.data() + filled, bytes.size() - filled);
        // A signal interrupted the call before any data arrived, so it is simply repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw unreadable(std::strerror(errno));
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}
