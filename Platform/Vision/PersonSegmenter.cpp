#include "Platform/Vision/PersonSegmenter.h"

#include "Platform/Vision/AreaResize.h"
#include "Platform/Vision/GuidedUpsampling.h"
#include "Platform/Vision/VisionModels.h"

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <ctime>

namespace {

// Wider than this (width ÷ height), a picture goes to the landscape model, whose 256 × 144
// input distorts it less.
constexpr double kLandscapeAspect = 4.0 / 3.0;
// The guided filter works on a copy no larger than this; beyond it the mask is only resized,
// which keeps a 2048-pixel photo well inside the time budget without visible loss.
constexpr int kFilterSide = 1024;
// Regularisation of the filter, in squared 8-bit guide units: smaller follows weaker edges.
constexpr double kFilterEpsilon = 0.01 * 255 * 255;

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double processorMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

cv::Mat probabilityOf(const cv::Mat& rgba) {
    const bool wide = rgba.cols > rgba.rows * kLandscapeAspect;
    VisionModelRunner& runner =
        VisionModels::runner(wide ? VisionModel::selfieSegmentationLandscape : VisionModel::selfieSegmentation);
    std::lock_guard<std::mutex> lock(runner.lock);
    TFLiteInterpreter& interpreter = runner.interpreter;
    const std::vector<int>& shape = interpreter.inputShape();  // 1 × H × W × 3, RGB in [0, 1]
    const cv::Mat small = areaResized(rgba, cv::Size(shape[2], shape[1]));
    cv::Mat rgb;
    cv::cvtColor(small, rgb, cv::COLOR_RGBA2RGB);
    rgb.convertTo(cv::Mat(shape[1], shape[2], CV_32FC3, interpreter.inputData()), CV_32FC3, 1.0 / 255);
    interpreter.invoke();
    const std::vector<int>& out = interpreter.outputShape(0);  // 1 × H × W × 1, already a probability
    return cv::Mat(out[1], out[2], CV_32F, const_cast<float*>(interpreter.outputData(0))).clone();
}

}  // namespace

namespace PersonSegmenter {

cv::Mat personMask(const cv::Mat& rgba, Timing* timing) {
    auto start = std::chrono::steady_clock::now();
    const cv::Mat probability = probabilityOf(rgba);
    if (timing) timing->inferenceMs = millisecondsSince(start);

    start = std::chrono::steady_clock::now();
    const double processorStart = timing ? processorMilliseconds() : 0;
    const double scale = std::min(1.0, static_cast<double>(kFilterSide) / std::max(rgba.cols, rgba.rows));
    const cv::Size working(std::max(1, static_cast<int>(rgba.cols * scale)), std::max(1, static_cast<int>(rgba.rows * scale)));
    // About two model pixels of context on each side of an edge.
    const int radius = std::max(2, 2 * std::max(working.width, working.height) / std::max(probability.cols, probability.rows));
    // A grey guide: a third of the colour guide's cost, and hair and shoulders still stand out
    // from the background by brightness in nearly every photo.
    cv::Mat mask = GuidedUpsampling::upsampled(rgba, probability, working, radius, kFilterEpsilon);
    if (timing) {
        timing->upsamplingMs = millisecondsSince(start);
        timing->upsamplingProcessorMs = processorMilliseconds() - processorStart;
    }
    return mask;
}

}  // namespace PersonSegmenter
