// Times the background blur at several strengths (beside OpenCV's Gaussian), one slider step of
// the blur editor (blur, composite, present), the double-exposure frame, the read-backs for saving
// and the overlay chooser's first display, at 2048 x 1536, each next to a plain copy of the same
// bytes measured in the same run. Prints wall time, processor time and the ratio.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bench/BenchSupport.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Metal/MTLParallel.h"
#include "Platform/MetalPerformanceShaders/MPSImageGaussianBlur.h"
#include "Platform/UIKit/UIImage.h"
#include "Src/BlurAndDoubleExposure/BackgroundBlurMetalCanvasView.h"
#include "Src/BlurAndDoubleExposure/DoubleExpoMetalCanvasView.h"
#include "Src/BlurAndDoubleExposure/OverlayCollectionView.h"
#include "Src/Extensions/UIViewExtensions.h"
#include "Src/Extensions/UIImageExtensions.h"
#include "Platform/CoreGraphics/CGImageCodec.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include "Src/Rendering/RenderingResources.h"

namespace {

constexpr int kWidth = 2048, kHeight = 1536, kRuns = 15;
constexpr std::size_t kTextureBytes = std::size_t(kWidth) * kHeight * 4;

double lastCpuMs = 0;

// Median milliseconds of runs after one warm-up; lastCpuMs gets the processor time of one run.
double timeMs(const std::function<void()>& work, int runs = kRuns) {
    const auto timing = BenchSupport::medianOf(runs, work);
    lastCpuMs = timing.processorMs;
    return timing.ms;
}

void report(const char* name, double ms, double copyMs) {
    std::printf("%-40s %7.2f ms (cpu %7.2f ms)   copy %6.2f ms   ratio %6.2f\n", name, ms, lastCpuMs, copyMs, ms / copyMs);
}

UIImageRef pattern(bool mask) {
    std::vector<std::uint8_t> bytes(kTextureBytes);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &bytes[(std::size_t(y) * kWidth + x) * 4];
            const bool person = (x - kWidth / 2) * (x - kWidth / 2) + (y - kHeight / 2) * (y - kHeight / 2) < 400 * 400;
            const std::uint8_t v = mask ? (person ? 0 : 255) : std::uint8_t(x ^ y);
            p[0] = v, p[1] = mask ? v : std::uint8_t(y), p[2] = mask ? v : std::uint8_t(x), p[3] = 255;
        }
    return UIImage::create(CGImage::create(kWidth, kHeight, std::move(bytes)));
}

}  // namespace

int main() {
    setenv("BRELLUM_RESOURCES", BRELLUM_RESOURCES_DIR, 0);
    std::printf("Blur and double exposure on %d x %d, %d threads per pass, median of %d runs\n", kWidth, kHeight,
                MTLParallel::concurrency(), kRuns);
    // A pass reads one texture and writes one: the copy moves the same bytes.
    const double copyMs = BenchSupport::memcpyMs(kTextureBytes, kRuns);
    std::printf("%-40s %7.2f ms\n", "memcpy of one texture", copyMs);

    auto model = std::make_shared<BackgroundBlurProjectModel>(pattern(false), pattern(true));
    auto source = model->originalImageModel->textureMTL();
    auto blurred = RenderingResources::makeEmptyTexture(kWidth, kHeight);
    // OpenCV's Gaussian with the same clamped edges, the call a user would otherwise make.
    const cv::Mat sourceMat(kHeight, kWidth, CV_8UC4, source->row(0), source->bytesPerRow());
    cv::Mat openCVOut(kHeight, kWidth, CV_8UC4);
    for (float sigma : {0.0f, 2.0f, 25.0f, 100.0f}) {
        char name[64];
        std::snprintf(name, sizeof name, "blur sigma %g", sigma);
        const double ms =
            timeMs([&] { MPSImageGaussianBlur::blur(*source, *blurred, sigma, MPSImageEdgeMode::clamp); });
        report(name, ms, copyMs);
        if (sigma == 0) continue;
        std::snprintf(name, sizeof name, "  cv::GaussianBlur sigma %g", sigma);
        const double cvMs =
            timeMs([&] { cv::GaussianBlur(sourceMat, openCVOut, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE); },
                   sigma > 50 ? 1 : 3);  // its kernel grows with sigma: seconds a run at the widest
        report(name, cvMs, copyMs);
        std::printf("%-40s %7.2f\n", "  ours / cv::GaussianBlur", ms / cvMs);
    }

    // A slider step: the canvas's three passes, presented to a screen-sized drawable target.
    BackgroundBlurMetalCanvasView canvas(model);
    auto screen = RenderingResources::makeEmptyTexture(kWidth, kHeight);
    model->blurValue = 0.25f;
    report("blur slider step sigma 25", timeMs([&] {
               canvas.applyGaussianBlur();
               canvas.composeBlurredBackground();
               canvas.basicDrawer.draw(canvas.finalViewTexture, screen, nullptr);
               RenderingResources::flush();
           }), copyMs);
    // Where the step's time goes, pass by pass.
    const auto blurPass = [&](const char* name, const std::function<void()>& draw) {
        report(name, timeMs([&] {
                   draw();
                   RenderingResources::flush();
               }),
               copyMs);
    };
    blurPass("  blur pass sigma 25", [&] { canvas.applyGaussianBlur(); });
    blurPass("  blur composite pass", [&] { canvas.composeBlurredBackground(); });
    blurPass("  blur present pass", [&] { canvas.basicDrawer.draw(canvas.finalViewTexture, screen, nullptr); });
    report("blur renderedImage", timeMs([&] { canvas.renderedImage(); }), copyMs);

    // A double-exposure frame: placement, opacity, blend and present (in one pass where the
    // textures line up, as here), at rest and turned.
    auto project = std::make_shared<DoubleExpoModel>(pattern(false), pattern(true), pattern(false));
    DoubleExpoMetalCanvasView expo(project);
    auto& placement = *project->overlayImageModel->transformation;
    const auto frame = [&] {
        expo.composeFrame(screen);
        RenderingResources::flush();
    };
    report("double-exposure frame, identity", timeMs(frame), copyMs);
    placement.rotation = M_PI / 6;
    placement.scale = {0.7, 0.7};
    report("double-exposure frame, 30 deg, scale 0.7", timeMs(frame), copyMs);
    // The turned frame as the four passes draw it one after another, where the one pass does not apply.
    const auto overlay = project->overlayImageModel;
    const auto matrix = placement.matrix(project->originalImageModel->aspectRatio(), overlay->aspectRatio());
    const auto pass = [&](const char* name, const std::function<void()>& draw) {
        report(name, timeMs([&] {
                   draw();
                   RenderingResources::flush();
               }),
               copyMs);
    };
    pass("  pass by pass: placement",
         [&] { expo.transformDrawer.draw(overlay->textureMTL(), matrix, expo.transformedOverlayTexture); });
    pass("  pass by pass: opacity", [&] {
        expo.basicDrawer.draw(expo.transformedOverlayTexture, expo.opacityTexture, nullptr, {}, {}, nullptr,
                              overlay->opacity);
    });
    pass("  pass by pass: blend", [&] {
        expo.doubleExpoDrawer.draw(project->maskedImageModel->textureMTL(), expo.opacityTexture, expo.canvasTexture);
    });
    pass("  pass by pass: present", [&] { expo.basicDrawer.draw(expo.canvasTexture, screen, nullptr); });
    report("double-exposure renderedImage", timeMs([&] { expo.renderedImage(); }), copyMs);

    // The chooser's first display of a 2048-pixel overlay: a fresh chooser reads and decodes it
    // for its cell, which is then drawn; choosing it reads the picture whole.
    const auto file = std::filesystem::temp_directory_path() / "blend-bench-overlay.jpg";
    {
        auto jpeg = CGImageCodec::encodeJPEG(*pattern(false)->cgImage(), 0.9);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(jpeg->data()), std::streamsize(jpeg->size()));
    }
    auto item = DoubleExpoMetaDataModel::make(URL::fileURL(file.string()), std::string("Bench"));
    item->isProcessingFinished = true;
    const auto freshChooser = [&] {
        auto chooser = std::make_shared<OverlayCollectionView>(CGRect{{0, 0}, {390, 60}});
        chooser->awakeFromNib();
        chooser->setModels({nullptr, item}, 0);  // the library cell selected, so a tap on the item counts
        return chooser;
    };
    report("overlay first display (2048 px JPEG)", timeMs([&] {
               auto chooser = freshChooser();
               chooser->layoutIfNeeded();
               snapshotImage(*chooser);
           }),
           copyMs);
    report("overlay chosen (read whole)", timeMs([&] {
               auto chooser = freshChooser();
               chooser->layoutIfNeeded();
               chooser->didSelectItemAt(*chooser, IndexPath(1, 0));
           }),
           copyMs);
    std::filesystem::remove(file);
    return 0;
}
