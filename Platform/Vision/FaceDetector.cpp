/*
 * Turns an RGBA picture into face boxes and keypoints in that picture's own pixels. faces() runs
 * detect() with one model variant and falls back to the other on an empty result. detect() fills
 * the model's input through letterboxInto(), pairs the two outputs with the variant's anchors,
 * maps positions back through the Letterbox and hands the candidates to weightedSuppression(). The
 * anchor lists are built once and then only read, while each interpreter is used under its
 * runner's lock.
 */
#include "Platform/Vision/FaceDetector.h"

#include "Platform/Vision/AreaResize.h"
#include "Platform/Vision/VisionModels.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kMinimumScore = 0.5f;
constexpr float kSuppressionOverlap = 0.3f;

struct Anchor {
    float x, y;  // centre, normalised to the input square
};

// Anchors of the detectors' feature maps: one layer per stride, layers of one stride share a
// grid, two anchors per layer (unit size) on the short-range model, one on the full-range one.
std::vector<Anchor> anchorsFor(int inputSide, const std::vector<int>& strides, int anchorsPerLayer) {
    // The order matters, because detect() pairs anchor i with output row i: cells go row by row,
    // with the anchors of one cell together. Side 128 with strides 8, 16, 16, 16 and two per layer
    // gives 16 · 16 · 2 = 512, then 8 · 8 · 6 = 384, so 896 in all.
    std::vector<Anchor> anchors;
    for (size_t layer = 0; layer < strides.size();) {
        size_t last = layer;
        while (last < strides.size() && strides[last] == strides[layer]) ++last;
        const int grid = (inputSide + strides[layer] - 1) / strides[layer];
        const int perCell = static_cast<int>(last - layer) * anchorsPerLayer;
        for (int y = 0; y < grid; ++y)
            for (int x = 0; x < grid; ++x)
                for (int i = 0; i < perCell; ++i) anchors.push_back({(x + 0.5f) / grid, (y + 0.5f) / grid});
        layer = last;
    }
    return anchors;
}

struct Variant {
    VisionModel model;
    std::vector<Anchor> anchors;
};

const Variant& shortRange() {
    static const Variant variant{VisionModel::faceShortRange, anchorsFor(128, {8, 16, 16, 16}, 2)};
    return variant;
}

const Variant& fullRange() {
    static const Variant variant{VisionModel::faceFullRange, anchorsFor(192, {4}, 1)};
    return variant;
}

// The picture centred in a square of its long side; positions in the square map back by
// subtracting the offset.
struct Letterbox {
    // A 640 x 480 picture has side 640 and offset (0, 80), so the square's centre (0.5, 0.5) maps
    // to (320, 240).
    float side = 0;
    cv::Point2f offset;
    cv::Point2f toPicture(float x, float y) const { return {x * side - offset.x, y * side - offset.y}; }
};

Letterbox letterboxInto(const cv::Mat& rgba, int inputSide, float* input) {
    Letterbox box;
    box.side = static_cast<float>(std::max(rgba.cols, rgba.rows));
    box.offset = {(box.side - rgba.cols) / 2, (box.side - rgba.rows) / 2};
    const double scale = inputSide / box.side;
    // The lower limit of one pixel keeps the short side of a very thin picture from rounding to
    // zero.
    const int width = std::max(1, static_cast<int>(std::lround(rgba.cols * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(rgba.rows * scale)));
    const cv::Mat small = areaResized(rgba, cv::Size(width, height));
    // A view of the caller's buffer, not a copy. The region given to convertTo() already has the
    // right size and type, so the pixels are written straight into the model's input.
    cv::Mat square(inputSide, inputSide, CV_32FC3, input);
    square.setTo(cv::Scalar::all(-1));  // black, in the model's [-1, 1] range
    const int left = (inputSide - width) / 2, top = (inputSide - height) / 2;
    cv::Mat rgb;
    cv::cvtColor(small, rgb, cv::COLOR_RGBA2RGB);
    rgb.convertTo(square(cv::Rect(left, top, width, height)), CV_32FC3, 2.0 / 255, -1);
    return box;
}

float overlap(const cv::Rect2f& a, const cv::Rect2f& b) {
    const float shared = (a & b).area();
    const float joined = a.area() + b.area() - shared;
    return joined > 0 ? shared / joined : 0;
}

// Each strongest remaining detection absorbs those overlapping it, averaging their boxes and
// keypoints by score.
std::vector<DetectedFace> weightedSuppression(std::vector<DetectedFace> candidates) {
    std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    std::vector<DetectedFace> kept;
    std::vector<bool> used(candidates.size(), false);
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (used[i]) continue;
        DetectedFace merged = candidates[i];
        float total = 0, x = 0, y = 0, w = 0, h = 0;
        std::array<cv::Point2f, 6> points{};
        for (size_t j = i; j < candidates.size(); ++j) {
            // Overlap is measured against the strongest box, not the running average, so the group
            // does not drift while it grows. Starting at j = i lets that box count in its own
            // average.
            if (used[j] || overlap(candidates[i].box, candidates[j].box) <= kSuppressionOverlap) continue;
            used[j] = true;
            const DetectedFace& c = candidates[j];
            total += c.score;
            x += c.box.x * c.score, y += c.box.y * c.score, w += c.box.width * c.score, h += c.box.height * c.score;
            for (size_t k = 0; k < points.size(); ++k) points[k] += c.keypoints[k] * c.score;
        }
        // Scores 0.9 and 0.6 with x at 10 and 20 give (9 + 12) / 1.5 = 14. The merged face keeps
        // the strongest score, so the result stays sorted by score.
        merged.box = {x / total, y / total, w / total, h / total};
        for (size_t k = 0; k < points.size(); ++k) merged.keypoints[k] = points[k] / total;
        kept.push_back(merged);
    }
    return kept;
}

std::vector<DetectedFace> detect(const Variant& variant, const cv::Mat& rgba) {
    VisionModelRunner& runner = VisionModels::runner(variant.model);
    // Held until the return, because the input and output buffers belong to the shared interpreter
    // and are still read in the loop below.
    std::lock_guard<std::mutex> lock(runner.lock);
    TFLiteInterpreter& interpreter = runner.interpreter;
    const int side = interpreter.inputShape()[1];
    const Letterbox letterbox = letterboxInto(rgba, side, interpreter.inputData());
    interpreter.invoke();
    // Outputs: per anchor 16 regressors (box centre, size, six keypoints) and one raw score.
    const float* boxes = interpreter.outputData(0);
    const float* scores = interpreter.outputData(1);
    // The smaller count keeps the loop inside both the anchor list and the model's score rows.
    const size_t count = std::min<size_t>(variant.anchors.size(), interpreter.outputShape(1)[1]);
    std::vector<DetectedFace> candidates;
    for (size_t i = 0; i < count; ++i) {
        const float raw = std::clamp(scores[i], -100.0f, 100.0f);
        const float score = 1 / (1 + std::exp(-raw));
        // A raw score of 0 gives exactly 0.5 and is kept; negative ones fall below it.
        if (score < kMinimumScore) continue;
        const float* r = boxes + i * 16;
        const Anchor& anchor = variant.anchors[i];
        // Regressors are in input pixels relative to the anchor: with side 128, 12.8 on an anchor
        // at 0.5 gives 0.6.
        const float cx = r[0] / side + anchor.x, cy = r[1] / side + anchor.y;
        const float w = r[2] / side, h = r[3] / side;
        DetectedFace face;
        face.score = score;
        const cv::Point2f topLeft = letterbox.toPicture(cx - w / 2, cy - h / 2);
        // The size only needs scaling, as the offset moves positions alone. Nothing is clipped, so
        // a box may reach past the picture's edge.
        face.box = {topLeft.x, topLeft.y, w * letterbox.side, h * letterbox.side};
        for (int k = 0; k < 6; ++k)
            face.keypoints[k] = letterbox.toPicture(r[4 + 2 * k] / side + anchor.x, r[5 + 2 * k] / side + anchor.y);
        candidates.push_back(face);
    }
    return weightedSuppression(std::move(candidates));
}

}  // namespace

namespace FaceDetector {

std::vector<DetectedFace> faces(const cv::Mat& rgba) {
    // An empty picture would make the letterbox side zero, and the scale divides by it.
    if (rgba.empty()) return {};
    std::vector<DetectedFace> found = detect(shortRange(), rgba);
    if (found.empty()) found = detect(fullRange(), rgba);
    return found;
}

}  // namespace FaceDetector
