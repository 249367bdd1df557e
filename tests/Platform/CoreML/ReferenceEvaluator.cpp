/*
 * Computes the outputs of a TFLite model with plain scalar loops, one operator after another. The
 * entry point keeps one slot per model tensor, fills the constants and then the inputs, and lets
 * each operator read slots filled before it and write its first output. The helpers work on
 * row-major float data, with images as NHWC, and take output shapes from the model instead of
 * inferring them. The element count is checked after each operator, so a disagreement stops the
 * run where it arises. All state is local to the call.
 */
#include "tests/Platform/CoreML/ReferenceEvaluator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

using Tensor = ReferenceTensor;

// An empty shape counts as 1, so a scalar holds one value; a side of 0 gives 0.
size_t countOf(const std::vector<int>& shape) {
    size_t count = 1;
    for (int side : shape) count *= side;
    return count;
}

// Index of a sample in an NHWC tensor.
size_t at4(const std::vector<int>& s, int n, int y, int x, int c) {
    // The cast comes first so that the whole product is computed in size_t, not int. In shape {1,
    // 4, 5, 3}, sample (0, 2, 1, 2) is ((0 × 4 + 2) × 5 + 1) × 3 + 2 = 35. Kernels are indexed the
    // same way, with their first axis in the place of n.
    return ((static_cast<size_t>(n) * s[1] + y) * s[2] + x) * s[3] + c;
}

float activate(float v, TFLiteActivation activation) {
    switch (activation) {
        case TFLiteActivation::none: return v;
        case TFLiteActivation::relu: return std::max(v, 0.0f);
        case TFLiteActivation::relu6: return std::min(std::max(v, 0.0f), 6.0f);
        case TFLiteActivation::reluMinus1To1: return std::min(std::max(v, -1.0f), 1.0f);
        case TFLiteActivation::tanh: return std::tanh(v);
    }
    // Reached only by a value outside the cases above, which leaves the sample unchanged.
    return v;
}

// Padding before the first sample under the format's same rule (the odd sample goes after).
int padBefore(bool same, int in, int out, int stride, int extent) {
    if (!same) return 0;
    // The window span less the input is the total padding, and integer division puts the smaller
    // half in front. With 4 samples in, 2 out, stride 2 and extent 3 the total is 1, so 0 go
    // before. The clamp covers windows that don't reach the end of the input: extent 1 there gives
    // -1, hence 0.
    return std::max((out - 1) * stride + extent - in, 0) / 2;
}

// An ordinary kernel is laid out as output channel, row, column, input channel; a depthwise one
// has 1 as its first axis and the output channel last. The bias holds one value per output
// channel.
Tensor convolve(const TFLiteOperator& op, const Tensor& x, const Tensor& w, const Tensor& b,
                const std::vector<int>& outShape, bool depthwise) {
    Tensor y{outShape, std::vector<float>(countOf(outShape))};
    const int kh = w.shape[1], kw = w.shape[2];
    // Output channels per input channel: with 3 in and 6 out it is 2, so outputs 0 and 1 read
    // input 0, and outputs 2 and 3 read input 1.
    const int multiplier = depthwise ? outShape[3] / x.shape[3] : 1;
    // Dilation widens the kernel's reach: 3 taps at dilation 2 span 5 samples, and the padding
    // must be worked out from that span.
    const int top = padBefore(op.samePadding, x.shape[1], outShape[1], op.strideH, (kh - 1) * op.dilationH + 1);
    const int left = padBefore(op.samePadding, x.shape[2], outShape[2], op.strideW, (kw - 1) * op.dilationW + 1);
    for (int n = 0; n < outShape[0]; ++n)
        for (int oy = 0; oy < outShape[1]; ++oy)
            for (int ox = 0; ox < outShape[2]; ++ox)
                for (int oc = 0; oc < outShape[3]; ++oc) {
                    // Summed in double so that rounding doesn't build up over a large kernel; the
                    // result returns to float once, before the activation.
                    double sum = b.values[oc];
                    for (int ky = 0; ky < kh; ++ky)
                        for (int kx = 0; kx < kw; ++kx) {
                            const int iy = oy * op.strideH - top + ky * op.dilationH;
                            const int ix = ox * op.strideW - left + kx * op.dilationW;
                            // Skipping a sample outside the input equals padding with zeros.
                            if (iy < 0 || ix < 0 || iy >= x.shape[1] || ix >= x.shape[2]) continue;
                            if (depthwise) {
                                sum += x.values[at4(x.shape, n, iy, ix, oc / multiplier)] *
                                       w.values[at4(w.shape, 0, ky, kx, oc)];
                            } else {
                                for (int ic = 0; ic < x.shape[3]; ++ic)
                                    sum +=
                                        x.values[at4(x.shape, n, iy, ix, ic)] * w.values[at4(w.shape, oc, ky, kx, ic)];
                            }
                        }
                    y.values[at4(outShape, n, oy, ox, oc)] = activate(static_cast<float>(sum), op.activation);
                }
    return y;
}

// Each input sample spreads its kernel over the output at twice its position, shifted by the
// padding that a stride-2 same convolution from the output back to the input would use.
Tensor transposeConvolve(const Tensor& x, const Tensor& w, const Tensor& b, const std::vector<int>& outShape) {
    Tensor y{outShape, std::vector<float>(countOf(outShape))};
    const int kh = w.shape[1], kw = w.shape[2];
    // The stride is fixed at 2. With 4 samples in, 8 out and a kernel of 4, the total is 3 × 2 + 4
    // - 8 = 2, so the output starts 1 sample into the spread.
    const int top = std::max((x.shape[1] - 1) * 2 + kh - outShape[1], 0) / 2;
    const int left = std::max((x.shape[2] - 1) * 2 + kw - outShape[2], 0) / 2;
    // The bias must be in place before the spreading, which only adds; an output that no kernel
    // reaches keeps its bare bias.
    for (int n = 0; n < outShape[0]; ++n)
        for (int oy = 0; oy < outShape[1]; ++oy)
            for (int ox = 0; ox < outShape[2]; ++ox)
                for (int oc = 0; oc < outShape[3]; ++oc) y.values[at4(outShape, n, oy, ox, oc)] = b.values[oc];
    for (int n = 0; n < x.shape[0]; ++n)
        for (int iy = 0; iy < x.shape[1]; ++iy)
            for (int ix = 0; ix < x.shape[2]; ++ix)
                for (int ky = 0; ky < kh; ++ky)
                    for (int kx = 0; kx < kw; ++kx) {
                        const int oy = iy * 2 + ky - top, ox = ix * 2 + kx - left;
                        // Parts of a kernel that fall beyond the output are dropped.
                        if (oy < 0 || ox < 0 || oy >= outShape[1] || ox >= outShape[2]) continue;
                        for (int oc = 0; oc < outShape[3]; ++oc)
                            for (int ic = 0; ic < x.shape[3]; ++ic)
                                y.values[at4(outShape, n, oy, ox, oc)] +=
                                    x.values[at4(x.shape, n, iy, ix, ic)] * w.values[at4(w.shape, oc, ky, kx, ic)];
                    }
    return y;
}

Tensor pool(const TFLiteOperator& op, const Tensor& x, const std::vector<int>& outShape, bool average) {
    Tensor y{outShape, std::vector<float>(countOf(outShape))};
    const int top = padBefore(op.samePadding, x.shape[1], outShape[1], op.strideH, op.filterH);
    const int left = padBefore(op.samePadding, x.shape[2], outShape[2], op.strideW, op.filterW);
    for (int n = 0; n < outShape[0]; ++n)
        for (int oy = 0; oy < outShape[1]; ++oy)
            for (int ox = 0; ox < outShape[2]; ++ox)
                for (int c = 0; c < outShape[3]; ++c) {
                    double sum = 0;
                    // Starts below any finite sample, so a window of negative values still gives
                    // its true maximum, where a start of 0 would not.
                    float best = -INFINITY;
                    int samples = 0;
                    for (int ky = 0; ky < op.filterH; ++ky)
                        for (int kx = 0; kx < op.filterW; ++kx) {
                            const int iy = oy * op.strideH - top + ky, ix = ox * op.strideW - left + kx;
                            if (iy < 0 || ix < 0 || iy >= x.shape[1] || ix >= x.shape[2]) continue;
                            const float v = x.values[at4(x.shape, n, iy, ix, c)];
                            sum += v;
                            best = std::max(best, v);
                            ++samples;
                        }
                    // Divides by the samples inside the input, not by the window's area: a 3 × 3
                    // window with one row and one column of padding averages 4 values.
                    const float v = average ? static_cast<float>(sum / samples) : best;
                    y.values[at4(outShape, n, oy, ox, c)] = activate(v, op.activation);
                }
    return y;
}

// Numpy-style broadcasting with trailing axes aligned.
Tensor elementwise(const Tensor& a, const Tensor& b, const std::vector<int>& outShape, bool multiply,
                   TFLiteActivation activation) {
    Tensor y{outShape, std::vector<float>(countOf(outShape))};
    const int rank = static_cast<int>(outShape.size());
    auto sourceIndex = [&](const Tensor& t, const std::vector<int>& position) {
        size_t index = 0;
        // Axes the tensor lacks are taken as leading ones: shape {3} against rank 4 gives offset
        // 3, so its single axis follows the last output axis.
        const int offset = rank - static_cast<int>(t.shape.size());
        // A side of 1 pins its index to 0, which repeats that value along the output axis.
        for (int d = 0; d < static_cast<int>(t.shape.size()); ++d)
            index = index * t.shape[d] + (t.shape[d] == 1 ? 0 : position[d + offset]);
        return index;
    };
    std::vector<int> position(rank, 0);
    for (size_t i = 0; i < y.values.size(); ++i) {
        size_t rest = i;
        // Turns the flat index into a position, last axis first. In shape {2, 3, 4}, index 17
        // gives 17 % 4 = 1, then 4 % 3 = 1, then 1: position (1, 1, 1).
        for (int d = rank - 1; d >= 0; --d) {
            position[d] = static_cast<int>(rest % outShape[d]);
            rest /= outShape[d];
        }
        const float u = a.values[sourceIndex(a, position)], v = b.values[sourceIndex(b, position)];
        y.values[i] = activate(multiply ? u * v : u + v, activation);
    }
    return y;
}

Tensor mean(const Tensor& x, const std::vector<std::int32_t>& axesGiven, const std::vector<int>& outShape) {
    const int rank = static_cast<int>(x.shape.size());
    std::vector<bool> reduced(rank, false);
    // Negative axes count from the end: -1 at rank 4 is 3. An axis given twice just sets its flag
    // again.
    for (int axis : axesGiven) reduced[axis < 0 ? axis + rank : axis] = true;
    std::vector<double> sums;
    std::vector<int> kept;
    for (int d = 0; d < rank; ++d)
        if (!reduced[d]) kept.push_back(x.shape[d]);
    sums.assign(countOf(kept), 0);
    // Values that go into one sum: {1, 4, 5, 3} reduced over axes 1 and 2 has 60 values and 3
    // sums, so 20. With every axis reduced there is one sum, as an empty shape counts 1.
    const size_t samples = x.values.size() / sums.size();
    std::vector<int> position(rank);
    for (size_t i = 0; i < x.values.size(); ++i) {
        size_t rest = i;
        for (int d = rank - 1; d >= 0; --d) {
            position[d] = static_cast<int>(rest % x.shape[d]);
            rest /= x.shape[d];
        }
        // The index is built from the kept axes alone. Output sides of 1 in place of the reduced
        // axes wouldn't change this order, so the sums fit the output shape with or without them.
        size_t target = 0;
        for (int d = 0; d < rank; ++d)
            if (!reduced[d]) target = target * x.shape[d] + position[d];
        sums[target] += x.values[i];
    }
    Tensor y{outShape, {}};
    for (double sum : sums) y.values.push_back(static_cast<float>(sum / samples));
    return y;
}

Tensor pad(const Tensor& x, const std::vector<std::int32_t>& amounts, const std::vector<int>& outShape) {
    Tensor y{outShape, std::vector<float>(countOf(outShape), 0.0f)};
    const int rank = static_cast<int>(x.shape.size());
    std::vector<int> position(rank);
    for (size_t i = 0; i < x.values.size(); ++i) {
        size_t rest = i;
        for (int d = rank - 1; d >= 0; --d) {
            position[d] = static_cast<int>(rest % x.shape[d]);
            rest /= x.shape[d];
        }
        size_t target = 0;
        // Amounts come in pairs per axis, before and after. The one before shifts the position;
        // the one after shows only in the output shape. Padding {2, 3} by one column on both sides
        // gives {2, 5}, and (1, 2) moves to 1 × 5 + 2 + 1 = 8.
        for (int d = 0; d < rank; ++d) target = target * outShape[d] + position[d] + amounts[2 * d];
        y.values[target] = x.values[i];
    }
    return y;
}

Tensor concatenate(const std::vector<const Tensor*>& parts, int axis, const std::vector<int>& outShape) {
    const int rank = static_cast<int>(outShape.size());
    if (axis < 0) axis += rank;
    size_t outer = 1, inner = 1;
    for (int d = 0; d < axis; ++d) outer *= outShape[d];
    for (int d = axis + 1; d < rank; ++d) inner *= outShape[d];
    Tensor y{outShape, {}};
    for (size_t o = 0; o < outer; ++o)
        for (const Tensor* part : parts) {
            // Each part gives one contiguous run per outer position, which keeps the result
            // row-major. Joining {1, 2, 2, 3} and {1, 2, 2, 1} on axis 3 alternates runs of 3 and
            // 1, four times over.
            const size_t run = part->shape[axis] * inner;
            y.values.insert(y.values.end(), part->values.begin() + o * run, part->values.begin() + (o + 1) * run);
        }
    return y;
}

// Source position and weights of one output sample along an axis.
void resizeSource(const TFLiteOperator& op, int out, int in, int size, int& low, int& high, float& weight) {
    double source;
    // An output side of 1 would divide by zero here, so it falls through to the other rules. For 2
    // samples resized to 4, the last output lies at 1 with aligned corners, 1.25 with half-pixel
    // centres and 1.5 otherwise.
    if (op.alignCorners && size > 1)
        source = out * static_cast<double>(in - 1) / (size - 1);
    else if (op.halfPixelCenters)
        source = (out + 0.5) * in / size - 0.5;
    else
        source = out * static_cast<double>(in) / size;
    const double floor = std::floor(source);
    // Half-pixel centres can fall outside the input: the first of those 4 outputs lies at -0.25.
    // Clamping makes both neighbours the same edge sample, so the weight, taken from the unclamped
    // floor, has no effect there. On a whole position the two also coincide, with weight 0.
    low = std::max(static_cast<int>(floor), 0);
    high = std::min(static_cast<int>(std::ceil(source)), in - 1);
    weight = static_cast<float>(source - floor);
}

Tensor resize(const TFLiteOperator& op, const Tensor& x, const std::vector<int>& outShape) {
    Tensor y{outShape, std::vector<float>(countOf(outShape))};
    for (int n = 0; n < outShape[0]; ++n)
        for (int oy = 0; oy < outShape[1]; ++oy)
            for (int ox = 0; ox < outShape[2]; ++ox) {
                int y0, y1, x0, x1;
                float wy, wx;
                resizeSource(op, oy, x.shape[1], outShape[1], y0, y1, wy);
                resizeSource(op, ox, x.shape[2], outShape[2], x0, x1, wx);
                for (int c = 0; c < outShape[3]; ++c) {
                    // Blends along the row first, on the upper and lower source rows, and then
                    // between the two.
                    const float top =
                        x.values[at4(x.shape, n, y0, x0, c)] * (1 - wx) + x.values[at4(x.shape, n, y0, x1, c)] * wx;
                    const float bottom =
                        x.values[at4(x.shape, n, y1, x0, c)] * (1 - wx) + x.values[at4(x.shape, n, y1, x1, c)] * wx;
                    y.values[at4(outShape, n, oy, ox, c)] = top * (1 - wy) + bottom * wy;
                }
            }
    return y;
}

Tensor unary(const Tensor& x, float (*f)(float)) {
    Tensor y = x;
    for (float& v : y.values) v = f(v);
    return y;
}

}  // namespace

std::vector<ReferenceTensor> evaluateReference(const TFLiteModel& model, const std::vector<ReferenceTensor>& inputs) {
    // Indexed by the model's tensor numbers and not resized afterwards, so the references and
    // pointers into it taken below stay valid.
    std::vector<Tensor> values(model.tensors().size());
    for (size_t i = 0; i < values.size(); ++i) {
        const TFLiteTensor& t = model.tensors()[i];
        // Integer constants are widened to float, since a slot holds floats alone. Other slots
        // stay empty until an input or an operator fills them.
        if (t.isConstant)
            values[i] = {t.shape, t.floats.empty() ? std::vector<float>(t.ints.begin(), t.ints.end()) : t.floats};
    }
    // Inputs are matched by position with the model's input list, so there must be no more of them
    // than it names.
    for (size_t i = 0; i < inputs.size(); ++i) values[model.inputs()[i]] = inputs[i];
    // The stored order is the execution order: an operator has to come after those that produce
    // its inputs.
    for (const TFLiteOperator& op : model.operators()) {
        const Tensor& x = values[op.inputs[0]];
        const std::vector<int>& outShape = model.tensors()[op.outputs[0]].shape;
        // Axes and padding amounts are read from the model, not from the slots, so they must be
        // stored there as integer constants.
        auto constantInts = [&](int i) { return model.tensors()[op.inputs[i]].ints; };
        Tensor& y = values[op.outputs[0]];
        switch (op.op) {
            case TFLiteOp::conv2d:
                y = convolve(op, x, values[op.inputs[1]], values[op.inputs[2]], outShape, false);
                break;
            case TFLiteOp::depthwiseConv2d:
                y = convolve(op, x, values[op.inputs[1]], values[op.inputs[2]], outShape, true);
                break;
            case TFLiteOp::transposeConv2dBias:
                y = transposeConvolve(x, values[op.inputs[1]], values[op.inputs[2]], outShape);
                break;
            case TFLiteOp::add: y = elementwise(x, values[op.inputs[1]], outShape, false, op.activation); break;
            case TFLiteOp::mul: y = elementwise(x, values[op.inputs[1]], outShape, true, op.activation); break;
            case TFLiteOp::relu: y = unary(x, [](float v) { return std::max(v, 0.0f); }); break;
            case TFLiteOp::hardSwish:
                // Zero up to -3, the value itself from 3 on, and a curve between: 1 gives 1 × 4 /
                // 6, about 0.67.
                y = unary(x, [](float v) { return v * std::min(std::max(v + 3, 0.0f), 6.0f) / 6; });
                break;
            case TFLiteOp::logistic: y = unary(x, [](float v) { return 1 / (1 + std::exp(-v)); }); break;
            case TFLiteOp::averagePool2d: y = pool(op, x, outShape, true); break;
            case TFLiteOp::maxPool2d: y = pool(op, x, outShape, false); break;
            case TFLiteOp::mean: y = mean(x, constantInts(1), outShape); break;
            case TFLiteOp::pad: y = pad(x, constantInts(1), outShape); break;
            // Row-major order doesn't depend on the shape, so the values carry over unmoved.
            case TFLiteOp::reshape: y = {outShape, x.values}; break;
            case TFLiteOp::concatenation: {
                std::vector<const Tensor*> parts;
                for (int input : op.inputs) parts.push_back(&values[input]);
                y = concatenate(parts, op.axis, outShape);
                // Applied here because the joining helper takes no activation.
                for (float& v : y.values) v = activate(v, op.activation);
                break;
            }
            case TFLiteOp::resizeBilinear: y = resize(op, x, outShape); break;
        }
        // Matters most for the operators whose element count follows from their data and not from
        // the output shape: the mean, reshape, concatenation and the unary functions.
        if (y.values.size() != countOf(outShape))
            throw std::runtime_error("reference: wrong output size for " + op.name);
    }
    std::vector<Tensor> outputs;
    for (int output : model.outputs()) outputs.push_back(values[output]);
    return outputs;
}
