// Person mask and face detection speed on one photo, measured in the same run against a memcpy
// of the picture's bytes, OpenCV's guided filter at the picture's size (what a user would
// otherwise call to upsample a mask along the photo's edges), and GrabCut seeded by the face
// (the method a user would otherwise reach for in OpenCV).
// Usage: segment PICTURE [--out MASK.png] [--side N] [--truth MASK.png] [--repeat N]
//   --out    writes the model's person mask (white = person, the picture's size)
//   --side   scales the picture to this long side first (e.g. 2048)
//   --truth  a hand-traced mask (white = person): prints the overlap (IoU) of both methods
//   --repeat keeps the median of N runs (default 15)

#include "bench/BenchSupport.h"
#include "Platform/Vision/FaceDetector.h"
#include "Platform/Vision/PersonSegmenter.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc/edge_filter.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using BenchSupport::median;

double timeMs(const std::function<void()>& work) { return BenchSupport::millisecondsOf(work); }

// GrabCut on a 320-pixel copy, seeded by the face: face core and chest are person, head and
// shoulders down to the bottom may be, the rest is background; the result is resized back.
cv::Mat grabCutMask(const cv::Mat& rgba, const std::vector<DetectedFace>& faces) {
    const double scale = std::min(1.0, 320.0 / std::max(rgba.cols, rgba.rows));
    cv::Mat small, bgr;
    cv::resize(rgba, small, cv::Size(), scale, scale, cv::INTER_AREA);
    cv::cvtColor(small, bgr, cv::COLOR_RGBA2BGR);
    cv::Mat seed(bgr.size(), CV_8U, cv::Scalar(cv::GC_BGD));
    const cv::Rect all(0, 0, seed.cols, seed.rows);
    if (faces.empty()) {
        seed(cv::Rect(seed.cols / 8, seed.rows / 10, seed.cols * 3 / 4, seed.rows - seed.rows / 10)).setTo(cv::GC_PR_FGD);
    } else {
        const cv::Rect2f& b = faces.front().box;
        const cv::Rect f(cv::Rect2d(b.x * scale, b.y * scale, b.width * scale, b.height * scale));
        const int top = std::max(0, f.y - f.height / 2);
        seed(cv::Rect(f.x - f.width * 3 / 2, top, f.width * 4, seed.rows - top) & all).setTo(cv::GC_PR_FGD);
        seed(cv::Rect(f.x + f.width / 4, f.y + f.height / 5, f.width / 2, f.height * 3 / 5) & all).setTo(cv::GC_FGD);
        const cv::Rect chest = cv::Rect(f.x, f.y + f.height * 3 / 2, f.width, f.height) & all;
        if (!chest.empty()) seed(chest).setTo(cv::GC_FGD);
    }
    cv::Mat background, foreground;
    cv::grabCut(bgr, seed, cv::Rect(), background, foreground, 3, cv::GC_INIT_WITH_MASK);
    cv::Mat person = ((seed == cv::GC_FGD) | (seed == cv::GC_PR_FGD));
    cv::resize(person, person, rgba.size(), 0, 0, cv::INTER_LINEAR);
    return person;
}

// OpenCV's guided filter over the whole picture: the mask's probability resized to the
// picture, a grey guide, about two model pixels of radius.
cv::Mat openCvGuidedMask(const cv::Mat& rgba, const cv::Mat& mask) {
    cv::Mat guide, rough, filtered;
    cv::cvtColor(rgba, guide, cv::COLOR_RGBA2GRAY);
    mask.convertTo(rough, CV_32F, 1.0 / 255);
    const int radius = std::max(2, 2 * std::max(rgba.cols, rgba.rows) / 256);
    cv::ximgproc::guidedFilter(guide, rough, filtered, radius, 0.01 * 255 * 255);
    return filtered;
}

double overlap(const cv::Mat& mask, const cv::Mat& truth) {
    const cv::Mat a = mask > 127, b = truth > 127;
    const double joined = cv::countNonZero(a | b);
    return joined > 0 ? cv::countNonZero(a & b) / joined : 1.0;
}

}  // namespace

int main(int argc, char** argv) {
    // As the application does: OpenMP workers wait passively (read by the runtime at load).
    if (!std::getenv("OMP_WAIT_POLICY")) {
        setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
        execv("/proc/self/exe", argv);
    }
    setenv("BRELLUM_RESOURCES", BRELLUM_RESOURCES_DIR, 0);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PICTURE [--out MASK.png] [--side N] [--truth MASK.png] [--repeat N]\n", argv[0]);
        return 2;
    }
    std::string out, truthPath;
    int side = 0, repeat = 15;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--out") out = argv[i + 1];
        else if (flag == "--side") side = std::atoi(argv[i + 1]);
        else if (flag == "--truth") truthPath = argv[i + 1];
        else if (flag == "--repeat") repeat = std::max(1, std::atoi(argv[i + 1]));
    }
    cv::Mat bgr = cv::imread(argv[1], cv::IMREAD_COLOR);
    if (bgr.empty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    cv::Mat truth;
    if (!truthPath.empty()) truth = cv::imread(truthPath, cv::IMREAD_GRAYSCALE);
    if (side > 0) {
        const double scale = static_cast<double>(side) / std::max(bgr.cols, bgr.rows);
        cv::resize(bgr, bgr, cv::Size(), scale, scale, scale < 1 ? cv::INTER_AREA : cv::INTER_CUBIC);
    }
    if (!truth.empty()) cv::resize(truth, truth, bgr.size(), 0, 0, cv::INTER_LINEAR);
    cv::Mat rgba;
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);

    try {
        cv::Mat mask;
        std::vector<double> inference, upsampling, upsamplingProcessor, total, faces, grabcut, copies, openCvFilter;
        std::vector<unsigned char> copy(rgba.total() * rgba.elemSize());
        std::vector<DetectedFace> found;
        PersonSegmenter::personMask(rgba);  // loads the models
        FaceDetector::faces(rgba);
        for (int run = 0; run < repeat; ++run) {
            PersonSegmenter::Timing timing;
            total.push_back(timeMs([&] { mask = PersonSegmenter::personMask(rgba, &timing); }));
            inference.push_back(timing.inferenceMs);
            upsampling.push_back(timing.upsamplingMs);
            upsamplingProcessor.push_back(timing.upsamplingProcessorMs);
            faces.push_back(timeMs([&] { found = FaceDetector::faces(rgba); }));
            copies.push_back(timeMs([&] { std::memcpy(copy.data(), rgba.data, copy.size()); }));
            openCvFilter.push_back(timeMs([&] { openCvGuidedMask(rgba, mask); }));
        }
        cv::Mat cut;
        for (int run = 0; run < std::min(repeat, 5); ++run) grabcut.push_back(timeMs([&] { cut = grabCutMask(rgba, found); }));

        std::printf("picture %d x %d, %zu face(s)\n", rgba.cols, rgba.rows, found.size());
        const double copyMs = median(copies), upsamplingMs = median(upsampling);
        std::printf("memcpy of the picture's bytes: %.2f ms\n", copyMs);
        std::printf("person mask (model): inference %.1f ms (/ memcpy %.2f), upsampling %.2f ms, total %.1f ms\n",
                    median(inference), median(inference) / copyMs, upsamplingMs, median(total));
        std::printf("upsampling processor time (all threads) %.2f ms\n", median(upsamplingProcessor));
        std::printf("upsampling / memcpy %.2f; OpenCV's guided filter at the picture's size %.1f ms, upsampling / it %.3f\n",
                    upsamplingMs / copyMs, median(openCvFilter), upsamplingMs / median(openCvFilter));
        std::printf("face detection (model): %.1f ms, / memcpy %.2f\n", median(faces), median(faces) / copyMs);
        std::printf("person mask (GrabCut): %.1f ms, model/GrabCut time ratio %.3f\n", median(grabcut),
                    median(total) / median(grabcut));
        if (!truth.empty())
            std::printf("overlap with the traced mask: model %.3f, GrabCut %.3f\n", overlap(mask, truth), overlap(cut, truth));
        if (!out.empty() && !cv::imwrite(out, mask)) {
            std::fprintf(stderr, "cannot write %s\n", out.c_str());
            return 1;
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
