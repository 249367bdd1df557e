/*
 * Checks the interpreter one operator at a time on tiny models built in memory. A case names its
 * input and output shapes and a callback that adds constants and operators between those two
 * tensors; the finished bytes are then run through both the interpreter and the plain reference
 * evaluation. The first test compares the two on random data, and the second holds both to answers
 * worked out by hand, so a mistake they share would still show.
 */
#include "Platform/CoreML/TFLiteInterpreter.h"
#include "tests/Platform/CoreML/ReferenceEvaluator.h"
#include "tests/Platform/CoreML/TFLiteFileBuilder.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// A fixed seed repeats the same values on each run, so a failure can be reproduced. The range
// spans zero, which gives relu and max pooling negative values to deal with.
std::vector<float> randomValues(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-2, 2);
    std::vector<float> values(count);
    for (float& v : values) v = uniform(random);
    return values;
}

// An empty shape counts as one value, which is what the scalar multiplication case needs for its
// constant.
size_t countOf(const std::vector<int>& shape) {
    size_t count = 1;
    for (int side : shape) count *= side;
    return count;
}

// Runs the file's model on the given input through the interpreter; output 0.
std::vector<float> interpret(const std::vector<std::uint8_t>& file, const std::vector<float>& input) {
    TFLiteInterpreter interpreter(TFLiteModel::fromBytes(file));
    std::copy(input.begin(), input.end(), interpreter.inputData());
    interpreter.invoke();
    // Copied before returning, since the interpreter that owns the output ends with this function.
    return std::vector<float>(interpreter.outputData(0),
                              interpreter.outputData(0) + countOf(interpreter.outputShape(0)));
}

std::vector<float> reference(const std::vector<std::uint8_t>& file, const std::vector<float>& input) {
    const auto model = TFLiteModel::fromBytes(file);
    // The input shape comes from the file itself, so the caller passes just the values. As in
    // interpret, output 0 is the one returned.
    return evaluateReference(*model, {{model->tensors()[model->inputs()[0]].shape, input}}).front().values;
}

using Shape = std::vector<int>;
using Build = std::function<void(TFLiteFileBuilder&, int input, int output)>;

// The out shape is declared in the file by hand and has to agree with what the operator yields for
// in. The callback receives the tensor indexes of both.
struct OperatorCase {
    const char* name;
    Shape in, out;
    Build build;
};

TFLiteFileBuilder::Options convOptions(tflite::Padding padding, int stride, tflite::ActivationFunctionType activation,
                                       int dilation = 1) {
    // Captures by value, because the callback runs later, inside builtin, after these parameters
    // are gone. Stride and dilation are used for both width and height.
    return [=](flatbuffers::FlatBufferBuilder& fbb) {
        return std::make_pair(
            tflite::BuiltinOptions_Conv2DOptions,
            tflite::CreateConv2DOptions(fbb, padding, stride, stride, activation, dilation, dilation).Union());
    };
}

// The multiplier is the number of output channels made from each input channel. The activation is
// left at the schema's default.
TFLiteFileBuilder::Options depthwiseOptions(tflite::Padding padding, int stride, int multiplier) {
    return [=](flatbuffers::FlatBufferBuilder& fbb) {
        return std::make_pair(tflite::BuiltinOptions_DepthwiseConv2DOptions,
                              tflite::CreateDepthwiseConv2DOptions(fbb, padding, stride, stride, multiplier).Union());
    };
}

TFLiteFileBuilder::Options poolOptions(tflite::Padding padding, int stride, int filter) {
    return [=](flatbuffers::FlatBufferBuilder& fbb) {
        return std::make_pair(tflite::BuiltinOptions_Pool2DOptions,
                              tflite::CreatePool2DOptions(fbb, padding, stride, stride, filter, filter).Union());
    };
}

// The two flags choose how an output position maps back to the input. Going from 2 samples to 4,
// aligned corners step by 1/3; half-pixel centres use (x + 0.5) / 2 - 0.5, giving -0.25, 0.25,
// 0.75 and 1.25; with neither flag it is x / 2, giving 0, 0.5, 1 and 1.5. Positions outside 0 to 1
// take the edge sample.
TFLiteFileBuilder::Options resizeOptions(bool alignCorners, bool halfPixel) {
    return [=](flatbuffers::FlatBufferBuilder& fbb) {
        return std::make_pair(tflite::BuiltinOptions_ResizeBilinearOptions,
                              tflite::CreateResizeBilinearOptions(fbb, alignCorners, halfPixel).Union());
    };
}

// Weights are ordered output channels, height, width, input channels, so weights[0] is also the
// length of the bias.
Build conv(Shape weights, tflite::Padding padding, int stride, tflite::ActivationFunctionType activation,
           int dilation = 1) {
    return [=](TFLiteFileBuilder& b, int in, int out) {
        const int w = b.constant(weights, randomValues(countOf(weights), 7));
        const int bias = b.constant({weights[0]}, randomValues(weights[0], 8));
        b.builtin(kTestConv, {in, w, bias}, {out}, convOptions(padding, stride, activation, dilation));
    };
}

// Depthwise weights are ordered 1, height, width, output channels, so the bias length is
// weights[3]. That last side has to be input channels times multiplier: 2 channels with multiplier
// 2 need 4.
Build depthwise(Shape weights, tflite::Padding padding, int stride, int multiplier) {
    return [=](TFLiteFileBuilder& b, int in, int out) {
        const int w = b.constant(weights, randomValues(countOf(weights), 9));
        const int bias = b.constant({weights[3]}, randomValues(weights[3], 10));
        b.builtin(kTestDepthwise, {in, w, bias}, {out}, depthwiseOptions(padding, stride, multiplier));
    };
}

// The constant is the second operand and may be smaller than the input, in which case it is
// broadcast: shape {5} adds one value per channel.
Build binary(int code, Shape constantShape) {
    return [=](TFLiteFileBuilder& b, int in, int out) {
        const int other = b.constant(constantShape, randomValues(countOf(constantShape), 11));
        b.builtin(code, {in, other}, {out});
    };
}

Build unary(int code) {
    return [=](TFLiteFileBuilder& b, int in, int out) { b.builtin(code, {in}, {out}); };
}

// For operators whose second input is a list of integers: axes, a size, a shape or paddings.
// Paddings are before and after pairs per dimension, so {0, 0, 1, 0, 0, 2, 0, 3} turns {1, 3, 4,
// 2} into {1, 3+1, 4+2, 2+3} = {1, 4, 6, 5}.
Build withSecond(int code, Shape shape, std::vector<std::int32_t> values, TFLiteFileBuilder::Options options = {}) {
    return [=](TFLiteFileBuilder& b, int in, int out) {
        b.builtin(code, {in, b.intConstant(shape, values)}, {out}, options);
    };
}

TFLiteFileBuilder::Options keepDims(bool keep) {
    return [=](flatbuffers::FlatBufferBuilder& fbb) {
        return std::make_pair(tflite::BuiltinOptions_ReducerOptions, tflite::CreateReducerOptions(fbb, keep).Union());
    };
}

std::vector<OperatorCase> operatorCases() {
    using namespace tflite;
    // Same padding gives the input side divided by the stride, rounded up. For a 3x3 kernel at
    // stride 2, height 8 gives 4 rows and needs 3*2 + 3 - 8 = 1 row of padding, all of it after;
    // width 7 gives 4 columns and needs 2, one on each side. Valid padding uses whole windows
    // only, so side 9 gives (9 - 3) / 2 + 1 = 4.
    return {
        {"conv 3x3 same stride 1 relu",
         {1, 7, 6, 3},
         {1, 7, 6, 4},
         conv({4, 3, 3, 3}, Padding_SAME, 1, ActivationFunctionType_RELU)},
        {"conv 3x3 same stride 2 (asymmetric)",
         {1, 8, 7, 2},
         {1, 4, 4, 5},
         conv({5, 3, 3, 2}, Padding_SAME, 2, ActivationFunctionType_NONE)},
        {"conv 2x2 same stride 1 (pad after only)",
         {1, 5, 5, 2},
         {1, 5, 5, 3},
         conv({3, 2, 2, 2}, Padding_SAME, 1, ActivationFunctionType_RELU6)},
        {"conv 1x1 valid",
         {1, 4, 5, 6},
         {1, 4, 5, 2},
         conv({2, 1, 1, 6}, Padding_VALID, 1, ActivationFunctionType_NONE)},
        {"conv 3x3 valid stride 2",
         {1, 9, 9, 2},
         {1, 4, 4, 3},
         conv({3, 3, 3, 2}, Padding_VALID, 2, ActivationFunctionType_NONE)},
        {"conv dilated same",
         {1, 8, 8, 2},
         {1, 8, 8, 2},
         conv({2, 3, 3, 2}, Padding_SAME, 1, ActivationFunctionType_NONE, 2)},
        {"depthwise 3x3 same stride 1", {1, 6, 6, 4}, {1, 6, 6, 4}, depthwise({1, 3, 3, 4}, Padding_SAME, 1, 1)},
        {"depthwise 5x5 same stride 2", {1, 9, 8, 3}, {1, 5, 4, 3}, depthwise({1, 5, 5, 3}, Padding_SAME, 2, 1)},
        {"depthwise multiplier 2", {1, 5, 5, 2}, {1, 5, 5, 4}, depthwise({1, 3, 3, 4}, Padding_SAME, 1, 2)},
        {"add per-channel constant", {1, 3, 4, 5}, {1, 3, 4, 5}, binary(kTestAdd, {5})},
        {"add full constant", {1, 3, 4, 2}, {1, 3, 4, 2}, binary(kTestAdd, {1, 3, 4, 2})},
        {"mul per-channel 4d constant", {1, 3, 4, 5}, {1, 3, 4, 5}, binary(kTestMul, {1, 1, 1, 5})},
        {"mul scalar", {1, 2, 3, 2}, {1, 2, 3, 2}, binary(kTestMul, {})},
        {"relu", {1, 3, 3, 2}, {1, 3, 3, 2}, unary(kTestRelu)},
        {"hard swish", {1, 3, 3, 2}, {1, 3, 3, 2}, unary(kTestHardSwish)},
        {"logistic", {1, 3, 3, 2}, {1, 3, 3, 2}, unary(kTestLogistic)},
        {"average pool same stride 2",
         {1, 7, 5, 3},
         {1, 4, 3, 3},
         [](TFLiteFileBuilder& b, int in, int out) {
             // The first window hangs over the top and left edges and covers 2x2 real samples, so
             // its sum is divided by 4 and not by 9.
             b.builtin(kTestAveragePool, {in}, {out}, poolOptions(tflite::Padding_SAME, 2, 3));
         }},
        {"average pool valid",
         {1, 6, 6, 2},
         {1, 3, 3, 2},
         [](TFLiteFileBuilder& b, int in, int out) {
             // Windows of 2 at stride 2 tile the 6x6 input exactly, with no overlap and no
             // padding.
             b.builtin(kTestAveragePool, {in}, {out}, poolOptions(tflite::Padding_VALID, 2, 2));
         }},
        {"max pool same stride 2 over negatives",
         {1, 5, 5, 2},
         {1, 3, 3, 2},
         [](TFLiteFileBuilder& b, int in, int out) {
             // Side 5 needs one padding row and column after, so the last windows are partly
             // padding. Counting that as zero would wrongly beat windows whose real samples are
             // all negative.
             b.builtin(kTestMaxPool, {in}, {out}, poolOptions(tflite::Padding_SAME, 2, 2));
         }},
        {"max pool valid",
         {1, 4, 6, 2},
         {1, 2, 3, 2},
         [](TFLiteFileBuilder& b, int in, int out) {
             b.builtin(kTestMaxPool, {in}, {out}, poolOptions(tflite::Padding_VALID, 2, 2));
         }},
        {"mean over height and width, kept",
         {1, 4, 5, 3},
         {1, 1, 1, 3},
         withSecond(kTestMean, {2}, {1, 2}, keepDims(true))},
        {"mean over height and width, dropped",
         {1, 4, 5, 3},
         {1, 3},
         withSecond(kTestMean, {2}, {1, 2}, keepDims(false))},
        {"mean over channels, kept", {1, 2, 3, 4}, {1, 2, 3, 1}, withSecond(kTestMean, {1}, {-1}, keepDims(true))},
        {"pad channels and sides", {1, 3, 4, 2}, {1, 4, 6, 5}, withSecond(kTestPad, {4, 2}, {0, 0, 1, 0, 0, 2, 0, 3})},
        {"reshape picture to rows", {1, 2, 3, 4}, {1, 12, 2}, withSecond(kTestReshape, {3}, {1, 12, 2})},
        {"resize align corners",
         {1, 3, 4, 2},
         {1, 7, 9, 2},
         withSecond(kTestResize, {2}, {7, 9}, resizeOptions(true, false))},
        {"resize half-pixel centres",
         {1, 3, 4, 2},
         {1, 6, 8, 2},
         withSecond(kTestResize, {2}, {6, 8}, resizeOptions(false, true))},
        {"resize legacy",
         {1, 3, 4, 2},
         {1, 5, 7, 2},
         withSecond(kTestResize, {2}, {5, 7}, resizeOptions(false, false))},
        {"transposed convolution 3x3",
         {1, 3, 4, 2},
         {1, 6, 8, 3},
         [](TFLiteFileBuilder& b, int in, int out) {
             // 54 is 3*3*3*2: three output channels, a 3x3 kernel and two input channels. The
             // output is twice the input on each side, so neighbouring kernels overlap and their
             // contributions add up.
             const int w = b.constant({3, 3, 3, 2}, randomValues(54, 12));
             b.custom("Convolution2DTransposeBias", {in, w, b.constant({3}, randomValues(3, 13))}, {out});
         }},
        {"transposed convolution 2x2",
         {1, 3, 3, 2},
         {1, 6, 6, 2},
         [](TFLiteFileBuilder& b, int in, int out) {
             // With the same doubling, 2x2 kernels lie side by side and do not overlap.
             const int w = b.constant({2, 2, 2, 2}, randomValues(16, 14));
             b.custom("Convolution2DTransposeBias", {in, w, b.constant({2}, randomValues(2, 15))}, {out});
         }},
        {"dequantized float16 weights",
         {1, 4, 4, 2},
         {1, 4, 4, 2},
         [](TFLiteFileBuilder& b, int in, int out) {
             // These four values fit half precision exactly, so storing them as float16 adds no
             // rounding error.
             const int half = b.halfConstant({2, 1, 1, 2}, {0.5f, -1.25f, 2.0f, 0.125f});
             // Declared without data, because the dequantize operator fills it. That operator has
             // to be added before the convolution that reads the result.
             const int weights = b.activation({2, 1, 1, 2});
             b.builtin(kTestDequantize, {half}, {weights});
             // For input channels a and b the two outputs are 0.5a - 1.25b and 2a + 0.125b + 1.
             b.builtin(kTestConv, {in, weights, b.constant({2}, {0, 1})}, {out},
                       convOptions(tflite::Padding_VALID, 1, tflite::ActivationFunctionType_NONE));
         }},
    };
}

}  // namespace

TEST(TFLiteOperators, EachMatchesADirectComputation) {
    // Each case gets its own input, from seeds well away from the 7 to 15 used for constants.
    unsigned seed = 100;
    for (const OperatorCase& c : operatorCases()) {
        SCOPED_TRACE(c.name);
        TFLiteFileBuilder builder;
        const int in = builder.activation(c.in), out = builder.activation(c.out);
        // Runs after both end tensors exist, as it needs their indexes, and before finish closes
        // the file.
        c.build(builder, in, out);
        const std::vector<std::uint8_t> file = builder.finish({in}, {out});
        const std::vector<float> input = randomValues(countOf(c.in), seed++);
        const std::vector<float> actual = interpret(file, input), expected = reference(file, input);
        ASSERT_EQ(actual.size(), expected.size());
        // A mismatch ends the whole test, so later cases are not run after the first failure.
        for (size_t i = 0; i < actual.size(); ++i) ASSERT_NEAR(actual[i], expected[i], 1e-4) << "at " << i;
    }
}

// Answers worked out by hand, so the direct computation itself is checked where the
// format's rules are easy to get wrong.
TEST(TFLiteOperators, KnownAnswersForPaddingPoolsResizeAndTransposedConvolution) {
    using namespace tflite;
    std::vector<float> ramp(16);
    for (int i = 0; i < 16; ++i) ramp[i] = static_cast<float>(i);
    // Like OperatorCase, but with a fixed input and the answer expected from both evaluations.
    struct Known {
        const char* name;
        Shape in, out;
        std::vector<float> input, expected;
        Build build;
    };
    const Known cases[] = {
        // Same padding at stride 2 on 4 samples puts the only padding row and column after.
        {"conv same stride 2",
         {1, 4, 4, 1},
         {1, 2, 2, 1},
         ramp,
         {45, 39, 66, 50},
         [](TFLiteFileBuilder& b, int in, int out) {
             // A kernel of ones with no bias sums the samples under it. The ramp has rows 0-3,
             // 4-7, 8-11 and 12-15: the first window is full and gives 45, the second loses a
             // column (2+3+6+7+10+11 = 39), the third a row (66) and the last both (10+11+14+15 =
             // 50).
             b.builtin(kTestConv, {in, b.constant({1, 3, 3, 1}, std::vector<float>(9, 1)), b.constant({1}, {0})}, {out},
                       convOptions(Padding_SAME, 2, ActivationFunctionType_NONE));
         }},
        {"average pool skips padding",
         {1, 2, 2, 1},
         {1, 2, 2, 1},
         {1, 2, 3, 4},
         {2.5, 2.5, 2.5, 2.5},
         [](TFLiteFileBuilder& b, int in, int out) {
             // A 3x3 window at any of the four positions covers all four samples, so each answer
             // is 10 / 4 = 2.5. Dividing by 9 would give about 1.1.
             b.builtin(kTestAveragePool, {in}, {out}, poolOptions(Padding_SAME, 1, 3));
         }},
        {"resize align corners",
         {1, 1, 2, 1},
         {1, 1, 4, 1},
         {0, 1},
         {0, 1.f / 3, 2.f / 3, 1},
         withSecond(kTestResize, {2}, {1, 4}, resizeOptions(true, false))},
        {"resize half-pixel",
         {1, 1, 2, 1},
         {1, 1, 4, 1},
         {0, 1},
         {0, 0.25, 0.75, 1},
         withSecond(kTestResize, {2}, {1, 4}, resizeOptions(false, true))},
        {"resize legacy",
         {1, 1, 2, 1},
         {1, 1, 4, 1},
         {0, 1},
         {0, 0.5, 1, 1},
         withSecond(kTestResize, {2}, {1, 4}, resizeOptions(false, false))},
        {"transposed convolution keeps the first kernel rows",
         {1, 1, 1, 1},
         {1, 2, 2, 1},
         {1},
         {1.5, 2.5, 4.5, 5.5},
         [](TFLiteFileBuilder& b, int in, int out) {
             // A single input of 1 stamps the kernel onto the output, which has room for its first
             // two rows and columns only: 1, 2, 4 and 5, each plus the bias of 0.5.
             const int w = b.constant({1, 3, 3, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9});
             b.custom("Convolution2DTransposeBias", {in, w, b.constant({1}, {0.5})}, {out});
         }},
    };
    for (const Known& c : cases) {
        SCOPED_TRACE(c.name);
        TFLiteFileBuilder builder;
        const int in = builder.activation(c.in), out = builder.activation(c.out);
        c.build(builder, in, out);
        const std::vector<std::uint8_t> file = builder.finish({in}, {out});
        const std::vector<float> actual = interpret(file, c.input), expected = reference(file, c.input);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // Checked separately, so a failure tells which of the two evaluations is off, and the
            // remaining samples are still compared.
            EXPECT_NEAR(actual[i], c.expected[i], 1e-5) << "interpreter at " << i;
            EXPECT_NEAR(expected[i], c.expected[i], 1e-5) << "direct computation at " << i;
        }
    }
}
