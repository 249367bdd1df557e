/*
 * Runs a parsed TFLite model on LibTorch's CPU operators. The constructor walks the operators once
 * and turns each into a prepared step with converted weights, padding and axis numbers, so that a
 * run only fills in the activations. The caller writes input buffers, calls invoke and reads
 * output buffers, all in the file's own layout; inside, rank-4 activations are held as NCHW, which
 * is why axes, pads and constants are translated during preparation. Tensors live in one table
 * indexed as in the model. LibTorch errors leave as MLModelError.
 */
#include "Platform/CoreML/TFLiteInterpreter.h"

#include <ATen/ATen.h>
#include <ATen/core/dispatch/Dispatcher.h>
#include <torch/torch.h>

#include <malloc.h>
#include <omp.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>

// LibTorch's switch, for the calling thread, from its shared worker pool to running the packed
// kernels inline; the header that declares it is not installed.
namespace caffe2 {
// Names and signatures must match the library's own symbols exactly, or the program does not link.
struct _NoPThreadPoolGuard {
    static bool is_enabled();
    static void set_enabled(bool enabled);
};
}  // namespace caffe2

namespace {

// Activations of rank 4 live as NCHW tensors in channels-last memory, the layout whose
// convolutions the CPU back end runs fastest (several times faster than plain NCHW here);
// everything else keeps the file's layout.
constexpr int kNchwAxisOfNhwc[4] = {0, 2, 3, 1};
constexpr auto kChannelsLast = at::MemoryFormat::ChannelsLast;

// Both helpers only relabel axes and share the data. An NHWC buffer seen through toNchw already
// lies in channels-last order, so asking for that layout afterwards need not copy.
at::Tensor toNchw(const at::Tensor& nhwc) { return nhwc.permute({0, 3, 1, 2}); }
at::Tensor toNhwc(const at::Tensor& nchw) { return nchw.permute({0, 2, 3, 1}); }

std::vector<int64_t> sizesOf(const std::vector<int>& shape) { return std::vector<int64_t>(shape.begin(), shape.end()); }

at::Tensor constantTensor(const TFLiteTensor& tensor) {
    // from_blob borrows the model's memory; the clone gives the tensor its own. Without floats the
    // integer data is taken.
    if (!tensor.floats.empty())
        return at::from_blob(const_cast<float*>(tensor.floats.data()), sizesOf(tensor.shape), at::kFloat).clone();
    return at::from_blob(const_cast<std::int32_t*>(tensor.ints.data()), sizesOf(tensor.shape), at::kInt).clone();
}

// A constant operand of an element-wise operator on rank-4 activations, broadcast the way
// the file means it (trailing axes line up in NHWC).
at::Tensor broadcastOperand(const TFLiteTensor& tensor) {
    // Leading ones are added first: a shape of {8} becomes {1, 1, 1, 8} in NHWC and {1, 8, 1, 1}
    // in NCHW, one value per channel. Plain broadcasting of {8} would line up with the width
    // instead.
    std::vector<int64_t> sizes = sizesOf(tensor.shape);
    while (sizes.size() < 4) sizes.insert(sizes.begin(), 1);
    return toNchw(constantTensor(tensor).reshape(sizes)).contiguous(kChannelsLast);
}

// The format's same padding: the output has ceil(in / stride) samples, and an odd total
// puts the extra sample after, not before.
std::pair<int64_t, int64_t> samePadding(int64_t in, int64_t stride, int64_t extent) {
    const int64_t out = (in + stride - 1) / stride;
    // For 224 samples, stride 2 and extent 3, out is 112 and total is 111 · 2 + 3 - 224 = 1,
    // giving {0, 1}; with 225 samples total is 2, giving {1, 1}. The lower bound of 0 covers
    // strides larger than the extent, where the sum can go negative.
    const int64_t total = std::max<int64_t>((out - 1) * stride + extent - in, 0);
    return {total / 2, total - total / 2};
}

// Legacy resize: source = destination × in / out, no half-pixel shift.
struct LegacyResize {
    // One entry per output sample: the two source indices to blend and the share of high.
    at::Tensor low, high, weight;
};

LegacyResize legacyResize(int64_t in, int64_t out) {
    LegacyResize axis{at::empty({out}, at::kLong), at::empty({out}, at::kLong), at::empty({out}, at::kFloat)};
    const double scale = static_cast<double>(in) / out;
    for (int64_t i = 0; i < out; ++i) {
        const double source = i * scale;
        // Going from 4 to 8 samples, i = 3 reads source 1.5, so low is 1, high 2 and weight 0.5.
        // At i = 7 the source is 3.5 and high is held at 3, so the last sample repeats instead of
        // reading past the end.
        const int64_t low = std::min<int64_t>(static_cast<int64_t>(source), in - 1);
        axis.low[i] = low;
        axis.high[i] = std::min<int64_t>(low + 1, in - 1);
        axis.weight[i] = static_cast<float>(source - low);
    }
    return axis;
}

// Limits the OpenMP threads that work for the calling thread, and only while it lives:
// at::set_num_threads would rebuild the process's thread pools on every change, which costs
// more than a run, and would slow every other user of LibTorch.
class ThreadLimit {
public:
    explicit ThreadLimit(int threads) : previous_(omp_get_max_threads()) { omp_set_num_threads(threads); }
    ~ThreadLimit() { omp_set_num_threads(previous_); }

private:
    int previous_;
};

// LibTorch's prepacked convolutions: weights laid out once for the XNNPACK kernels, with the
// layer's clamp fused into the output. Its general convolution sends small 1 × 1 and 3 × 3
// layers to an im2col path over the system's reference BLAS, many times slower.
class PackedConvolutions {
public:
    static const PackedConvolutions* shared() {
        // Looked up once per process. If either operator is not registered the result is null, and
        // the layers take the general convolution.
        static const PackedConvolutions instance;
        return instance.prepack_ && instance.run_ ? &instance : nullptr;
    }

    // None when the kernels refuse this layer.
    c10::IValue pack(const at::Tensor& weight, const at::Tensor& bias, std::vector<int64_t> stride,
                     std::vector<int64_t> padding, std::vector<int64_t> dilation, int64_t groups,
                     std::optional<std::pair<float, float>> clamp) const {
        const auto bound = [&](bool upper) -> c10::IValue {
            if (!clamp) return c10::IValue();
            return at::Scalar(upper ? clamp->second : clamp->first);
        };
        const c10::IValue low = bound(false), high = bound(true);
        // The order follows the operator's schema. A boxed call takes its arguments off the stack
        // and leaves the result there, so front is the packed layer afterwards.
        torch::jit::Stack stack{weight.contiguous(), bias, stride, padding, dilation, groups, low, high};
        try {
            prepack_->callBoxed(&stack);
        } catch (const c10::Error&) {
            // A refusal is no failure: the step keeps None and run uses at::conv2d.
            return c10::IValue();
        }
        return stack.front();
    }

    at::Tensor run(const at::Tensor& x, const c10::IValue& packed) const {
        torch::jit::Stack stack{x, packed};
        run_->callBoxed(&stack);
        return stack.front().toTensor();
    }

private:
    PackedConvolutions() {
        auto& dispatcher = c10::Dispatcher::singleton();
        prepack_ = dispatcher.findSchema({"prepacked::conv2d_clamp_prepack", ""});
        run_ = dispatcher.findSchema({"prepacked::conv2d_clamp_run", ""});
    }

    c10::optional<c10::OperatorHandle> prepack_, run_;
};

// The range a fused activation clamps to; none for those that are not a clamp.
std::optional<std::pair<float, float>> clampOf(TFLiteActivation activation) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    switch (activation) {
        case TFLiteActivation::relu: return std::make_pair(0.0f, inf);
        case TFLiteActivation::relu6: return std::make_pair(0.0f, 6.0f);
        case TFLiteActivation::reluMinus1To1: return std::make_pair(-1.0f, 1.0f);
        case TFLiteActivation::none:
        case TFLiteActivation::tanh: return std::nullopt;
    }
    return std::nullopt;
}

// The packed kernels of a small network finish in well under a millisecond per layer: waking
// the shared pool's workers for each costs more than it gains, and they spin while waiting,
// which on a busy machine stalls every layer behind a descheduled worker.
class InlineKernels {
public:
    InlineKernels() : previous_(caffe2::_NoPThreadPoolGuard::is_enabled()) {
        caffe2::_NoPThreadPoolGuard::set_enabled(true);
    }
    ~InlineKernels() { caffe2::_NoPThreadPoolGuard::set_enabled(previous_); }

private:
    bool previous_;
};

void configureAllocatorOnce() {
    static std::once_flag once;
    // mallopt changes the whole process, so it is done once, however many interpreters are made.
    std::call_once(once, [] {
        // Freed activation blocks stay with the process instead of going back to the
        // system after every layer; without this, page faults dominate a run.
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
        mallopt(M_TOP_PAD, 16 * 1024 * 1024);
    });
}

}  // namespace

// Holds all state behind the interpreter. prepare fills the constants, buffers and steps once;
// afterwards invoke changes only the values table and the output buffers, leaving the steps
// untouched.
struct TFLiteInterpreter::Impl {
    struct Step {
        const TFLiteOperator* op = nullptr;
        at::Tensor weight, bias;               // convolutions
        c10::IValue packed;                    // the prepacked convolution, None on the general path
        std::vector<at::Tensor> operands;      // prepared constant inputs (undefined = computed)
        // For one layer padFor sets either this or symmetric, not both.
        std::vector<int64_t> pads;             // explicit padding for constant_pad_nd, empty when none
        std::vector<int64_t> symmetric{0, 0};  // padding the convolution or pool does itself
        at::Tensor poolScale;                  // average pool with padding: window size / samples
        std::vector<int64_t> axes;             // mean
        std::vector<int64_t> sizes;            // reshape / resize target
        // crop is the number of rows and columns cut off before the result of a transposed
        // convolution.
        int64_t groups = 1, crop = 0;
        bool meanInNhwc = false, shuffle = false;
        LegacyResize rows, cols;
    };

    std::shared_ptr<const TFLiteModel> model;
    int threads;
    const PackedConvolutions* packedKernels = nullptr;
    // Indexed by the model's tensor number. Constants stay for the interpreter's lifetime; step
    // results exist only during a run.
    std::vector<at::Tensor> values;
    std::vector<Step> steps;
    // Sized once in prepare and not resized later, so the pointers handed to callers stay valid.
    std::vector<std::vector<float>> inputBuffers, outputBuffers;
    std::vector<std::vector<int>> outputShapes;
    std::mutex running;

    const TFLiteTensor& tensor(int index) const { return model->tensors()[index]; }
    int rank(int index) const { return static_cast<int>(tensor(index).shape.size()); }

    void prepare() {
        values.resize(model->tensors().size());
        for (size_t i = 0; i < model->tensors().size(); ++i) {
            const TFLiteTensor& t = model->tensors()[i];
            if (!t.isConstant) continue;
            // Rank-4 float constants take the layout of the activations they meet; integers and
            // other ranks keep the file's order.
            values[i] = t.shape.size() == 4 && !t.floats.empty() ? toNchw(constantTensor(t)).contiguous(kChannelsLast)
                                                                 : constantTensor(t);
        }
        for (int input : model->inputs()) {
            if (tensor(input).isConstant || tensor(input).elementCount() == 0)
                throw MLModelError("Model refused: unusable input");
            inputBuffers.emplace_back(tensor(input).elementCount());
        }
        for (int output : model->outputs()) {
            outputBuffers.emplace_back(tensor(output).elementCount());
            outputShapes.push_back(tensor(output).shape);
        }
        // Comes last because a concatenation step copies handles out of values, which must already
        // hold the constants.
        for (const TFLiteOperator& op : model->operators()) steps.push_back(prepareStep(op));
    }

    Step prepareStep(const TFLiteOperator& op) {
        Step step;
        step.op = &op;
        // Shapes are in the file's order, so for rank 4 in[1] is height, in[2] width and in[3]
        // channels.
        const auto& in = tensor(op.inputs[0]).shape;
        const auto& out = tensor(op.outputs[0]).shape;
        auto requireRank4 = [&](int index) {
            if (rank(index) != 4) throw MLModelError("Model refused: " + op.name + " needs a rank-4 tensor");
        };
        switch (op.op) {
            case TFLiteOp::conv2d:
            case TFLiteOp::depthwiseConv2d: {
                requireRank4(op.inputs[0]);
                const at::Tensor weight = constantTensor(tensor(op.inputs[1]));  // OHWI, or 1HW(C·m) when depthwise
                const bool depthwise = op.op == TFLiteOp::depthwiseConv2d;
                // The output channel axis comes first for LibTorch: an ordinary 16 × 3 × 3 × 8
                // kernel becomes 16 × 8 × 3 × 3. A depthwise 1 × 3 × 3 × 32 kernel becomes 32 × 1
                // × 3 × 3 and is run with one group per input channel.
                step.weight =
                    (depthwise ? weight.permute({3, 0, 1, 2}) : weight.permute({0, 3, 1, 2})).contiguous(kChannelsLast);
                step.bias = constantTensor(tensor(op.inputs[2])).reshape({-1});
                step.groups = depthwise ? in[3] : 1;
                const int64_t kh = step.weight.size(2), kw = step.weight.size(3);
                if (!depthwise && weight.size(3) != in[3])
                    throw MLModelError("Model refused: " + op.name + " channel mismatch");
                // Padding depends on the dilated extent: a kernel of 3 with dilation 2 spans (3 -
                // 1) · 2 + 1 = 5 samples.
                if (op.samePadding)
                    padFor(step, in, (kh - 1) * op.dilationH + 1, (kw - 1) * op.dilationW + 1, op.strideH, op.strideW);
                // Only symmetric padding is given to the kernel; uneven padding sits in step.pads
                // and run applies it first.
                if (packedKernels)
                    step.packed =
                        packedKernels->pack(step.weight, step.bias, {op.strideH, op.strideW}, step.symmetric,
                                            {op.dilationH, op.dilationW}, step.groups, clampOf(op.activation));
                break;
            }
            case TFLiteOp::transposeConv2dBias: {
                requireRank4(op.inputs[0]);
                const at::Tensor weight = constantTensor(tensor(op.inputs[1]));  // OHWI
                step.bias = constantTensor(tensor(op.inputs[2])).reshape({-1});
                if (weight.size(1) == 2 && weight.size(2) == 2) {
                    // A 2 × 2 kernel at stride 2 gives each output sample exactly one tap: a 1 × 1
                    // convolution to four channels per output channel, shuffled into place, is
                    // many times faster than the general transposed convolution.
                    step.weight = weight.reshape({weight.size(0) * 4, weight.size(3), 1, 1}).contiguous(kChannelsLast);
                    // Each of the four channels made for an output channel needs that channel's
                    // bias.
                    step.bias = step.bias.repeat_interleave(4);
                    step.shuffle = true;
                    if (packedKernels)
                        step.packed =
                            packedKernels->pack(step.weight, step.bias, {1, 1}, {0, 0}, {1, 1}, 1, std::nullopt);
                    break;
                }
                step.weight = weight.permute({3, 0, 1, 2}).contiguous(kChannelsLast);  // IOHW
                // Full output is (in - 1)·2 + k; same padding keeps in·2, dropping the
                // smaller half of the surplus before.
                step.crop = std::max<int64_t>(weight.size(1) - 2, 0) / 2;
                // With k = 3 the full height is 2 · in + 1 and crop is 0, so the last row goes;
                // with k = 4 it is 2 · in + 2 and crop is 1, so one row goes on each side.
                step.sizes = {int64_t(in[1]) * 2, int64_t(in[2]) * 2};
                break;
            }
            case TFLiteOp::averagePool2d:
            case TFLiteOp::maxPool2d:
                requireRank4(op.inputs[0]);
                if (op.samePadding) padFor(step, in, op.filterH, op.filterW, op.strideH, op.strideW);
                if (op.op == TFLiteOp::averagePool2d && !step.pads.empty()) {
                    // Samples outside the picture do not count towards the average.
                    at::Tensor ones = at::ones({1, 1, in[1], in[2]});
                    ones = at::constant_pad_nd(ones, step.pads, 0);
                    const at::Tensor counts = at::avg_pool2d(ones, {op.filterH, op.filterW}, {op.strideH, op.strideW});
                    step.poolScale = counts.reciprocal().contiguous();
                }
                break;
            case TFLiteOp::add:
            case TFLiteOp::mul:
                // Computed operands stay undefined and are looked up in values at run time; so are
                // constants when the output is not rank 4.
                for (int input : op.inputs)
                    step.operands.push_back(
                        tensor(input).isConstant && out.size() == 4 ? broadcastOperand(tensor(input)) : at::Tensor());
                break;
            case TFLiteOp::mean: {
                const auto& axes = tensor(op.inputs[1]).ints;
                // Dropping axes would leave the remaining ones in NCHW order, so the mean is then
                // taken on an NHWC view with the file's axis numbers. With kept axes the result
                // stays rank 4 and the numbers are translated: {1, 2} becomes {2, 3}.
                step.meanInNhwc = in.size() == 4 && !op.keepDims;
                for (int axis : axes) {
                    if (axis < 0) axis += static_cast<int>(in.size());
                    if (axis < 0 || axis >= static_cast<int>(in.size()))
                        throw MLModelError("Model refused: MEAN axis out of range");
                    step.axes.push_back(in.size() == 4 && op.keepDims ? kNchwAxisOfNhwc[axis] : axis);
                }
                break;
            }
            case TFLiteOp::pad: {
                const auto& p = tensor(op.inputs[1]).ints;
                if (p.size() != in.size() * 2) throw MLModelError("Model refused: PAD needs two amounts per axis");
                // The file lists pairs in the order N, H, W, C, but constant_pad_nd expects them
                // from the last axis backwards, in NCHW: W, H, C, N. Width is therefore p[4], p[5]
                // and comes first.
                if (in.size() == 4)
                    step.pads = {p[4], p[5], p[2], p[3], p[6], p[7], p[0], p[1]};
                else
                    for (size_t axis = in.size(); axis-- > 0;)
                        step.pads.insert(step.pads.end(), {p[2 * axis], p[2 * axis + 1]});
                break;
            }
            case TFLiteOp::reshape: step.sizes = sizesOf(out); break;
            case TFLiteOp::concatenation: {
                int axis = op.axis < 0 ? op.axis + static_cast<int>(out.size()) : op.axis;
                if (axis < 0 || axis >= static_cast<int>(out.size()))
                    throw MLModelError("Model refused: CONCATENATION axis out of range");
                // At rank 4 the file's last axis, the channels, is axis 1 here.
                step.axes = {out.size() == 4 ? kNchwAxisOfNhwc[axis] : axis};
                for (int input : op.inputs)
                    step.operands.push_back(tensor(input).isConstant ? values[input] : at::Tensor());
                break;
            }
            case TFLiteOp::resizeBilinear: {
                requireRank4(op.inputs[0]);
                const auto& size = tensor(op.inputs[1]).ints;
                if (size.size() != 2 || size[0] < 1 || size[1] < 1)
                    throw MLModelError("Model refused: RESIZE_BILINEAR size");
                step.sizes = {size[0], size[1]};
                // The tables are built for the legacy mode only; the other two modes go to
                // LibTorch's own bilinear resize.
                if (!op.alignCorners && !op.halfPixelCenters) {
                    step.rows = legacyResize(in[1], size[0]);
                    step.cols = legacyResize(in[2], size[1]);
                }
                break;
            }
            default: break;
        }
        return step;
    }

    static void padFor(Step& step, const std::vector<int>& in, int64_t extentH, int64_t extentW, int64_t strideH,
                       int64_t strideW) {
        const auto [top, bottom] = samePadding(in[1], strideH, extentH);
        const auto [left, right] = samePadding(in[2], strideW, extentW);
        // Even padding on both axes is left to the convolution or pool itself, which saves a
        // padded copy of the input. Otherwise explicit pads are stored, last axis first: 224 × 224
        // with a 3 × 3 kernel at stride 2 gives {0, 1, 0, 1}.
        if (top == bottom && left == right)
            step.symmetric = {top, left};
        else
            step.pads = {left, right, top, bottom};
    }

    static at::Tensor activate(at::Tensor x, TFLiteActivation activation) {
        // Works in place, so x must be a fresh result that nothing else holds, never an entry of
        // values.
        switch (activation) {
            case TFLiteActivation::none: return x;
            case TFLiteActivation::relu: return at::relu_(x);
            case TFLiteActivation::relu6: return at::hardtanh_(x, 0, 6);
            case TFLiteActivation::reluMinus1To1: return at::hardtanh_(x, -1, 1);
            case TFLiteActivation::tanh: return at::tanh_(x);
        }
        return x;
    }

    at::Tensor operand(const Step& step, size_t i) const {
        return i < step.operands.size() && step.operands[i].defined() ? step.operands[i] : values[step.op->inputs[i]];
    }

    at::Tensor run(const Step& step) const {
        const TFLiteOperator& op = *step.op;
        const at::Tensor x = values[op.inputs[0]];
        switch (op.op) {
            case TFLiteOp::conv2d:
            case TFLiteOp::depthwiseConv2d: {
                const at::Tensor padded = step.pads.empty() ? x : at::constant_pad_nd(x, step.pads, 0);
                if (!step.packed.isNone()) {
                    const at::Tensor y = packedKernels->run(padded, step.packed);
                    // A clamp is already fused into the packed layer; tanh still has to be
                    // applied.
                    return clampOf(op.activation) ? y : activate(y, op.activation);
                }
                return activate(at::conv2d(padded, step.weight, step.bias, {op.strideH, op.strideW}, step.symmetric,
                                           {op.dilationH, op.dilationW}, step.groups),
                                op.activation);
            }
            case TFLiteOp::transposeConv2dBias: {
                if (step.shuffle)
                    return at::pixel_shuffle(step.packed.isNone() ? at::conv2d(x, step.weight, step.bias)
                                                                  : packedKernels->run(x, step.packed),
                                             2);
                const at::Tensor full = at::conv_transpose2d(x, step.weight, step.bias, {2, 2});
                return full.narrow(2, step.crop, step.sizes[0]).narrow(3, step.crop, step.sizes[1]);
            }
            case TFLiteOp::add: return activate(at::add(operand(step, 0), operand(step, 1)), op.activation);
            case TFLiteOp::mul: return activate(at::mul(operand(step, 0), operand(step, 1)), op.activation);
            // Not in place, unlike activate: x is still in values and later steps may read it.
            case TFLiteOp::relu: return at::relu(x);
            case TFLiteOp::hardSwish: return at::hardswish(x);
            case TFLiteOp::logistic: return at::sigmoid(x);
            case TFLiteOp::maxPool2d: {
                // Padding with minus infinity keeps added samples from winning the maximum, which
                // zeros would do over negative activations.
                const at::Tensor padded =
                    step.pads.empty() ? x : at::constant_pad_nd(x, step.pads, -std::numeric_limits<float>::infinity());
                return activate(
                    at::max_pool2d(padded, {op.filterH, op.filterW}, {op.strideH, op.strideW}, step.symmetric),
                    op.activation);
            }
            case TFLiteOp::averagePool2d: {
                // The last false leaves padded samples out of the average.
                if (step.pads.empty())
                    return activate(at::avg_pool2d(x, {op.filterH, op.filterW}, {op.strideH, op.strideW},
                                                   step.symmetric, false, false),
                                    op.activation);
                const at::Tensor sums = at::avg_pool2d(at::constant_pad_nd(x, step.pads, 0), {op.filterH, op.filterW},
                                                       {op.strideH, op.strideW}, {0, 0}, false, true, 1);
                return activate(sums.mul_(step.poolScale), op.activation);
            }
            case TFLiteOp::mean:
                if (step.meanInNhwc) return at::mean(toNhwc(x), step.axes, false);
                return at::mean(x, step.axes, op.keepDims);
            case TFLiteOp::pad: return at::constant_pad_nd(x, step.pads, 0);
            case TFLiteOp::reshape: {
                // Elements must be regrouped in the file's order, so a rank-4 input goes back to
                // NHWC first and a rank-4 result is turned to NCHW afterwards.
                const at::Tensor flat = (x.dim() == 4 ? toNhwc(x) : x).reshape(step.sizes);
                return step.sizes.size() == 4 ? toNchw(flat) : flat;
            }
            case TFLiteOp::concatenation: {
                std::vector<at::Tensor> parts;
                for (size_t i = 0; i < op.inputs.size(); ++i) parts.push_back(operand(step, i));
                return activate(at::cat(parts, step.axes[0]), op.activation);
            }
            case TFLiteOp::resizeBilinear: return resize(step, x);
        }
        return x;
    }

    static at::Tensor resize(const Step& step, const at::Tensor& x) {
        const TFLiteOperator& op = *step.op;
        if (op.alignCorners || op.halfPixelCenters) return at::upsample_bilinear2d(x, step.sizes, op.alignCorners);
        auto along = [](const at::Tensor& v, int64_t dim, const LegacyResize& axis) {
            const at::Tensor low = v.index_select(dim, axis.low), high = v.index_select(dim, axis.high);
            // The weights are shaped to broadcast along dim, for example {1, 1, H, 1} for rows;
            // lerp then gives low + weight · (high - low).
            std::vector<int64_t> shape(4, 1);
            shape[dim] = axis.weight.size(0);
            return at::lerp(low, high, axis.weight.view(shape));
        };
        return along(along(x, 2, step.rows), 3, step.cols);
    }

    void invoke() {
        // One run at a time: steps share the values table and the output buffers.
        std::lock_guard<std::mutex> lock(running);
        // These three settings apply to the calling thread, so every run sets them again instead
        // of relying on the constructor.
        at::NoGradGuard noGrad;
        const ThreadLimit limit(threads);
        const InlineKernels inlineKernels;
        for (size_t i = 0; i < model->inputs().size(); ++i) {
            const int index = model->inputs()[i];
            const at::Tensor raw = at::from_blob(inputBuffers[i].data(), sizesOf(tensor(index).shape), at::kFloat);
            // The rank-4 view may keep using the input buffer without a copy, so a step must not
            // write to its input.
            values[index] = raw.dim() == 4 ? toNchw(raw).contiguous(kChannelsLast) : raw.clone();
        }
        // Steps run in the model's operator order, which must place each producer before its
        // readers. One output per operator is stored.
        for (const Step& step : steps) values[step.op->outputs[0]] = run(step);
        for (size_t i = 0; i < model->outputs().size(); ++i) {
            at::Tensor result = values[model->outputs()[i]];
            // Back to NHWC before the copy, so the caller reads the file's element order.
            if (result.dim() == 4) result = toNhwc(result);
            at::Tensor target = at::from_blob(outputBuffers[i].data(), sizesOf(outputShapes[i]), at::kFloat);
            target.copy_(result.reshape(target.sizes()));
        }
        // Activations of this run go back to the allocator now, not at the next run.
        for (const Step& step : steps) values[step.op->outputs[0]].reset();
    }
};

TFLiteInterpreter::TFLiteInterpreter(std::shared_ptr<const TFLiteModel> model, int threads, TFLiteKernels kernels)
    : impl_(std::make_unique<Impl>()) {
    configureAllocatorOnce();
    impl_->model = std::move(model);
    impl_->threads = std::max(1, threads);
    // Must be set before prepare, which packs layers only when it is non-null.
    if (kernels == TFLiteKernels::packed) impl_->packedKernels = PackedConvolutions::shared();
    at::NoGradGuard noGrad;
    const ThreadLimit limit(impl_->threads);
    try {
        impl_->prepare();
    } catch (const c10::Error& failure) {
        throw MLModelError(std::string("Model refused: ") + failure.what_without_backtrace());
    }
}

TFLiteInterpreter::~TFLiteInterpreter() = default;

// An index out of range throws std::out_of_range, as in the other accessors that take an index.
const std::vector<int>& TFLiteInterpreter::inputShape(size_t index) const {
    return impl_->tensor(impl_->model->inputs().at(index)).shape;
}

// Fill this before invoke, in the file's axis order.
float* TFLiteInterpreter::inputData(size_t index) { return impl_->inputBuffers.at(index).data(); }

void TFLiteInterpreter::invoke() {
    try {
        impl_->invoke();
    } catch (const c10::Error& failure) {
        throw MLModelError(std::string("Model failed: ") + failure.what_without_backtrace());
    }
}

size_t TFLiteInterpreter::outputCount() const { return impl_->outputBuffers.size(); }
const std::vector<int>& TFLiteInterpreter::outputShape(size_t index) const { return impl_->outputShapes.at(index); }
// Overwritten by the next invoke.
const float* TFLiteInterpreter::outputData(size_t index) const { return impl_->outputBuffers.at(index).data(); }
