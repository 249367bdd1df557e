/*
 * Checks the model loader and interpreter on real model files and on files that must be refused. A
 * photo is shaped into a model's input and run, and the outputs are compared first with the plain
 * reference evaluation, then between the two kernel choices of the interpreter. The refusal test
 * feeds damaged bytes and unusable paths to the loader and compares the error text. The models,
 * the sample photo and a home folder for scratch files have to be provided by the build and the
 * environment.
 */
#include "Platform/CoreML/TFLiteInterpreter.h"
#include "Platform/Foundation/SHA256.h"
#include "tests/Platform/CoreML/ReferenceEvaluator.h"
#include "tests/Platform/CoreML/TFLiteFileBuilder.h"
#include "tests/Support/FifoInPlace.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

std::string modelPath(const std::string& name) { return std::string(BRELLUM_MODELS_DIR) + "/" + name + ".tflite"; }

// A photo of a person in front of a busy background (or the given part of it), stretched to
// the model's input, with channel values mapped to [low, high].
std::vector<float> photoInput(const std::vector<int>& shape, float low, float high, cv::Rect2d part = {0, 0, 1, 1}) {
    // A photo that cannot be read gives an empty matrix rather than an exception, hence the check.
    cv::Mat photo = cv::imread(std::string(BRELLUM_SAMPLE_PHOTOS) + "/messi5.jpg", cv::IMREAD_COLOR);
    EXPECT_FALSE(photo.empty());
    // The part is given in fractions of the photo, so the same one fits any photo size: x 0.2 with
    // width 0.5 takes the columns from 20% to 70%.
    photo = photo(cv::Rect(
        cv::Rect2d(part.x * photo.cols, part.y * photo.rows, part.width * photo.cols, part.height * photo.rows)));
    // The shape is batch, height, width, channels, while cv::Size takes the width first.
    cv::resize(photo, photo, cv::Size(shape[2], shape[1]), 0, 0, cv::INTER_AREA);
    // OpenCV decodes to blue, green, red; the values are pushed in red, green, blue order.
    cv::cvtColor(photo, photo, cv::COLOR_BGR2RGB);
    std::vector<float> values;
    // Rows, then columns, then channels is the order of the input tensor. With low -1 and high 1,
    // a byte of 0 becomes -1 and 255 becomes 1.
    for (int y = 0; y < photo.rows; ++y)
        for (int x = 0; x < photo.cols; ++x)
            for (int c = 0; c < 3; ++c) values.push_back(low + (high - low) * photo.at<cv::Vec3b>(y, x)[c] / 255.0f);
    return values;
}

// Turns a refused load into its message for comparison. Other exception types pass through and
// fail the test.
std::string refusal(const std::function<void()>& load) {
    try {
        load();
    } catch (const MLModelError& error) {
        return error.what();
    }
    return "";
}

}  // namespace

TEST(TFLiteModels, WholeModelsMatchTheDirectComputationOnAPhoto) {
    struct Case {
        const char* name;
        float low, high, tolerance;
    };
    const Case cases[] = {
        {"selfie_segmentation", 0, 1, 1e-3},
        {"selfie_segmentation_landscape", 0, 1, 1e-3},
        {"face_detection_short_range", -1, 1, 2e-3},
        {"face_detection_full_range", -1, 1, 2e-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto model = TFLiteModel::fromFile(modelPath(c.name));
        TFLiteInterpreter interpreter(model);
        const std::vector<float> input = photoInput(interpreter.inputShape(), c.low, c.high);
        std::copy(input.begin(), input.end(), interpreter.inputData());
        interpreter.invoke();
        const auto expected = evaluateReference(*model, {{interpreter.inputShape(), input}});
        // Stops here on a mismatch, since the loop below indexes both sides by the same output
        // number.
        ASSERT_EQ(expected.size(), interpreter.outputCount());
        for (size_t o = 0; o < expected.size(); ++o) {
            ASSERT_EQ(expected[o].shape, interpreter.outputShape(o));
            // The worst error is judged against the largest expected value, but never against less
            // than 1. With a tolerance of 2e-3, outputs up to 1 may differ by 0.002 and outputs
            // reaching 50 by 0.1.
            double worst = 0, scale = 0;
            for (size_t i = 0; i < expected[o].values.size(); ++i) {
                worst = std::max(worst, std::abs(double(interpreter.outputData(o)[i]) - expected[o].values[i]));
                scale = std::max(scale, std::abs(double(expected[o].values[i])));
            }
            EXPECT_LE(worst, c.tolerance * std::max(1.0, scale)) << "output " << o;
        }
        // A second run on the same buffers gives the same answer.
        const std::vector<float> first(interpreter.outputData(0),
                                       interpreter.outputData(0) + expected[0].values.size());
        // The first answer was copied out beforehand because this run writes to the same output.
        // The input is not filled again, so the check also depends on the first run leaving it
        // intact.
        interpreter.invoke();
        EXPECT_TRUE(std::equal(first.begin(), first.end(), interpreter.outputData(0)));
    }
}

// The packed convolution kernels against LibTorch's general convolution, on the whole photo and
// on parts where the person or the face fill the input: person probabilities within one 8-bit
// level, face regressors within a twentieth of an input pixel (under a pixel of a 2048-pixel
// photo) and face scores within a hundredth.
TEST(TFLiteModels, PackedKernelsAnswerAsTheGeneralConvolution) {
    struct Case {
        const char* name;
        float low, high, tolerance;
    };
    // Half a level, about 0.002, is enough for the segmentation models: two probabilities that
    // close round to 8-bit levels at most one apart.
    const Case models[] = {
        {"selfie_segmentation", 0, 1, 0.5f / 255},
        {"selfie_segmentation_landscape", 0, 1, 0.5f / 255},
        {"face_detection_short_range", -1, 1, 0.05f},
        {"face_detection_full_range", -1, 1, 0.05f},
    };
    // Each is x, y, width and height as fractions of the photo.
    const cv::Rect2d parts[] = {{0, 0, 1, 1}, {0.2, 0, 0.5, 1}, {0.35, 0.2, 0.16, 0.25}, {0.6, 0.1, 0.4, 0.6}};
    for (const Case& c : models) {
        const auto model = TFLiteModel::fromFile(modelPath(c.name));
        // Both interpreters get the same model and the same second argument, so the kernel choice
        // is the only difference between them.
        TFLiteInterpreter packed(model, 1, TFLiteKernels::packed), general(model, 1, TFLiteKernels::general);
        for (const cv::Rect2d& part : parts) {
            SCOPED_TRACE(std::string(c.name) + " part at " + std::to_string(part.x) + ", " + std::to_string(part.y));
            const std::vector<float> input = photoInput(packed.inputShape(), c.low, c.high, part);
            for (TFLiteInterpreter* interpreter : {&packed, &general}) {
                std::copy(input.begin(), input.end(), interpreter->inputData());
                interpreter->invoke();
            }
            for (size_t o = 0; o < packed.outputCount(); ++o) {
                size_t count = 1;
                for (int side : packed.outputShape(o)) count *= side;
                // Unlike in the reference test, the bound is absolute and does not grow with the
                // size of the outputs.
                double worst = 0;
                for (size_t i = 0; i < count; ++i)
                    worst = std::max(worst, std::abs(double(packed.outputData(o)[i]) - general.outputData(o)[i]));
                // Face scores are logits: a hundredth of their sigmoid is at most 0.04 of the logit.
                EXPECT_LE(worst, c.tolerance) << "output " << o;
            }
        }
    }
}

TEST(TFLiteModels, RefusesDamagedForeignAndUnknownFiles) {
    const std::vector<std::uint8_t> good = contentsOfModelFile(modelPath("selfie_segmentation"));
    // The first half keeps the header and identifier intact, so the refusal has to come from
    // checking what lies behind them.
    const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<std::uint8_t> foreign = good;
    foreign[4] = 'X';  // another file identifier
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a,
                                           0,    0,   0,   13,  'I',  'H',  'D',  'R'};

    // Builds a well-formed file with two tensors, 0 for the input and 1 for the output, so that
    // the added operator is the only thing to refuse.
    auto withOperator = [](const std::function<void(TFLiteFileBuilder&, int, int)>& add) {
        TFLiteFileBuilder builder;
        const int in = builder.activation({1, 2, 2, 1}), out = builder.activation({1, 2, 2, 1});
        add(builder, in, out);
        return builder.finish({in}, {out});
    };
    const auto softmax =
        withOperator([](TFLiteFileBuilder& b, int in, int out) { b.builtin(kTestSoftmax, {in}, {out}); });
    const auto unknownCustom =
        withOperator([](TFLiteFileBuilder& b, int in, int out) { b.custom("MaxUnpooling2D", {in}, {out}); });
    // Only tensors 0 and 1 exist, so output 42 points past the end of the list.
    const auto outOfRange = withOperator([](TFLiteFileBuilder& b, int in, int) { b.builtin(kTestRelu, {in}, {42}); });

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"truncated", truncated, "not a readable .tflite file"},
        {"foreign identifier", foreign, "not a readable .tflite file"},
        {"a picture", png, "not a readable .tflite file"},
        {"empty", {}, "not a readable .tflite file"},
        {"unknown builtin", softmax, "unknown operator SOFTMAX"},
        {"unknown custom", unknownCustom, "unknown operator MaxUnpooling2D"},
        {"tensor index out of range", outOfRange, "out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = refusal([&] { TFLiteModel::fromBytes(c.bytes); });
        // Looks for a part of the message, which leaves the loader free to add detail around it.
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }

    // A file that cannot serve says why, and none is waited on.
    const std::filesystem::path home = std::getenv("BRELLUM_HOME");
    // BRELLUM_HOME has to be set, as its value becomes a path directly.
    const std::string folder = (home / "folder.tflite").string(), fifo = (home / "fifo.tflite").string();
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(FifoInPlace::make(fifo));
    struct FileCase {
        const char* name;
        std::string path, expected;
    };
    // These messages are compared whole, path and reason included.
    const FileCase files[] = {
        {"missing", "/nonexistent/model.tflite", "Model file missing: /nonexistent/model.tflite"},
        {"a folder", folder, "Model file unreadable: " + folder + ": Is a directory"},
        {"a device", "/dev/null", "Model file unreadable: /dev/null: not a regular file"},
        {"a FIFO", fifo, "Model file unreadable: " + fifo + ": not a regular file"},
    };
    for (const FileCase& c : files) {
        // Opening a FIFO for reading normally blocks until a writer appears, so each load runs
        // under a helper whose missing result is reported as having waited.
        const auto message =
            FifoInPlace::withoutAWriter(fifo, [&] { return refusal([&] { TFLiteModel::fromFile(c.path); }); });
        // Has to stop the test when there is no result, because the next line dereferences it.
        ASSERT_TRUE(message.has_value()) << c.name << ": waited for a writer";
        EXPECT_EQ(*message, c.expected) << c.name;
    }
    // The published SHA-256 example for the three bytes abc.
    EXPECT_EQ(sha256Hex({'a', 'b', 'c'}), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
