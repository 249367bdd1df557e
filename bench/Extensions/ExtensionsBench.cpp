// The picture operations every editor picture goes through, on editor-sized bitmaps:
// fitting a 4000 × 3000 photo to 2048, the undo store's same-size resize, and the
// high-quality resize against OpenCV's Lanczos resize (the peer) in the same run.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <vector>

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/UIKit/UIImage.h"
#include "Src/Extensions/UIImageExtensions.h"

namespace {

// Opaque test pixels whose colour bytes step by 7 and wrap at 256: the first pixel is 0, 7, 14,
// 255 and the second 28, 35, 42, 255.
UIImageRef makePicture(int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(i * 7);
    return UIImage::create(CGImage::create(width, height, std::move(pixels)));
}

// Width is the tighter limit: 2048 / 4000 = 0.512 against 2048 / 3000 = 0.683, so the fitted size
// is 2048 x 1536. The photo is built before the loop and stays out of the timing.
void ScaledToFit4000x3000(benchmark::State& state) {
    auto photo = makePicture(4000, 3000);
    for (auto _ : state) benchmark::DoNotOptimize(scaledToFit(*photo, {2048, 2048}));
}

void ResizeSameSize2048(benchmark::State& state) {
    auto picture = makePicture(2048, 1536);
    for (auto _ : state) benchmark::DoNotOptimize(resizeImageUsingVImage(*picture, {2048, 1536}));
    // Counts the bytes of one picture per iteration, 12,582,912, not source and target together.
    state.SetBytesProcessed(state.iterations() * 2048 * 1536 * 4);
}

// Uses the same source and target sizes as the OpenCV case below, so the two times compare
// directly.
void ResizeHalf2048(benchmark::State& state) {
    auto picture = makePicture(2048, 1536);
    for (auto _ : state) benchmark::DoNotOptimize(resizeImageUsingVImage(*picture, {1024, 768}));
}

void OpenCVLanczosHalf2048(benchmark::State& state) {
    // cv::Mat takes rows before columns, while cv::Size below takes width before height.
    cv::Mat source(1536, 2048, CV_8UC4, cv::Scalar(20, 40, 60, 255));
    cv::Mat target;
    for (auto _ : state) {
        // The zero scale factors make OpenCV derive them from the target size. The target is
        // allocated on the first pass and reused afterwards.
        cv::resize(source, target, cv::Size(1024, 768), 0, 0, cv::INTER_LANCZOS4);
        benchmark::DoNotOptimize(target.data);
    }
}

}  // namespace

BENCHMARK(ScaledToFit4000x3000)->Unit(benchmark::kMillisecond);
BENCHMARK(ResizeSameSize2048)->Unit(benchmark::kMillisecond);
BENCHMARK(ResizeHalf2048)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenCVLanczosHalf2048)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
