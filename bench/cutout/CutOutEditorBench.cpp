// Times what the portrait and spiral editors do on the main thread: the normal-state
// composition of the 1000 × 1000 portrait, the portrait snapshot, the spiral snapshot at
// 2048 × 1536, and a frame picture from the cache against decoding its file. Each figure is
// printed beside a plain memory copy of the bytes the work writes (or the decode it saves),
// measured in the same run, and their ratio.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "bench/BenchSupport.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Src/Extensions/UIImageExtensions.h"
#include "Src/Extensions/UIViewExtensions.h"
#include "Src/Inference/HumanSeperated.h"
#include "Src/Portrait/PortraitColorModel.h"
#include "Src/Portrait/PortraitEditingView.h"
#include "Src/Services/PictureFileCache.h"
#include "Src/Spiral/SpiralEditingView.h"

namespace {

// The timed work and its memory copy share this count, so both sides of a printed ratio rest on
// equally many runs.
constexpr int kRuns = 11;

double timeMs(const std::function<void()>& work) { return BenchSupport::medianOf(kRuns, work).ms; }

double copyMs(std::size_t bytes) { return BenchSupport::memcpyMs(bytes, kRuns); }

// Prints one line of the table. The ratio is the work's time over the reference time, so 12 ms
// against 4 ms prints 3.00. The target is only shown beside the figure: missing it does not change
// the exit code.
void report(const char* name, double ms, double referenceMs, const char* reference, double targetMs) {
    std::printf("%-34s %8.2f ms   %-22s %7.2f ms   ratio %6.2f   target <= %.0f ms\n", name, ms, reference, referenceMs,
                ms / referenceMs, targetMs);
}

// A person-like cut-out: opaque in an ellipse, transparent around it.
UIImageRef cutOut(int width, int height) {
    // Zero-filled, so whatever the loop skips stays fully transparent. The cast comes first to
    // make the whole product a size_t.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The ellipse is centred at 60 % of the height with a vertical half-axis of 45 %, so
            // it reaches 105 % and the bottom edge cuts it, as in a portrait. At 1536 × 2048 the
            // centre is (768, 1228.8) and the half-axes are 460.8 and 921.6.
            const double dx = (x - width / 2.0) / (width * 0.3), dy = (y - height * 0.6) / (height * 0.45);
            if (dx * dx + dy * dy > 1) continue;
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = 200, p[1] = 150, p[2] = 120, p[3] = 255;
        }
    return UIImage::create(CGImage::create(width, height, std::move(pixels)));
}

// Gives null when the bundle has no PNG of that name.
UIImageRef bundlePicture(const std::string& name) {
    auto url = Bundle::main().urlForResource(name, "png");
    return url ? loadFromFile(*url) : nullptr;
}

}  // namespace

int main() {
    // The final 0 keeps a value already present in the environment, so other resources can be
    // chosen without rebuilding.
    setenv("BRELLUM_RESOURCES", BRELLUM_RESOURCES_DIR, 0);
    constexpr std::size_t kSquareBytes = std::size_t(1000) * 1000 * 4;

    // The cut-out is handed over through a shared object and is in place before the view is made
    // and laid out. The spiral part below replaces it with one of its own size.
    HumanSeperated::shared().humanSeperatedImage = cutOut(1536, 2048);
    auto portrait = std::make_shared<PortraitEditingView>(CGRect{{0, 0}, {1000, 1000}});
    // Layout is forced here so that this first pass stays out of the timed work.
    portrait->setNeedsLayout();
    portrait->layoutIfNeeded();
    portrait->setGradient(PortraitColorModel(7));
    // Nine pictures of the canvas's size are drawn.
    report("portrait normal composition", timeMs([&] { portrait->applyNormalState(); }), copyMs(9 * kSquareBytes),
           "copy of 9 pictures", 150);
    // The variable only has to exist; even an empty value turns the step figures on.
    if (std::getenv("BRELLUM_BENCH_STEPS")) {
        auto frame = portrait->portraitResizeImage;
        // The placed-frame figure includes finding and loading the frame's file, because that
        // happens inside the timed lambda. C++ leaves the evaluation order of these arguments
        // open, so the steps may run in another order than they are printed.
        std::printf("  placed frame %.1f  white %.1f  back %.1f  front %.1f  masked %.1f  cropped %.1f  overlaid %.1f\n",
                    timeMs([&] { compositeInFrameRect(*bundlePicture("portraitAsset_1"), *UIImage::named("TransparentImage")); }),
                    timeMs([&] { portrait->makeGradientImage(UIColor::white(), UIColor::white(), portrait->bounds()); }),
                    timeMs([&] { portrait->makeBackImage(frame); }), timeMs([&] { portrait->makeFrontImage(frame, false); }),
                    timeMs([&] { maskedComposite(*frame, 0, portrait->gradientViewImage); }),
                    timeMs([&] { cropped(*frame, CGRect{{0, 500}, {1000, 500}}); }),
                    timeMs([&] { overlaid(*frame, *frame); }));
    }
    report("portrait inverted composition", timeMs([&] { portrait->applyInversedState(); }), copyMs(4 * kSquareBytes),
           "copy of 4 pictures", 150);
    // The timing above left the view inverted; the snapshot is to be taken of the normal state.
    portrait->applyNormalState();
    report("portrait snapshot 1000x1000", timeMs([&] { snapshotImage(*portrait); }), copyMs(4 * kSquareBytes),
           "copy of 4 layers", 80);
    if (std::getenv("BRELLUM_BENCH_STEPS")) {
        // Hiding the person and timing again shows that layer's share as the difference from the
        // snapshot figure above. It is shown again afterwards.
        portrait->humanSeperatedImageView->setHidden(true);
        std::printf("  without the person %.1f ms\n", timeMs([&] { snapshotImage(*portrait); }));
        portrait->humanSeperatedImageView->setHidden(false);
    }

    constexpr std::size_t kSpiralBytes = std::size_t(2048) * 1536 * 4;
    HumanSeperated::shared().humanSeperatedImage = cutOut(2048, 1536);
    auto spiral = std::make_shared<SpiralEditingView>(CGRect{{0, 0}, {2048, 1536}});
    spiral->currentImage = cutOut(2048, 1536);
    // Both pictures are requested before the clock starts, outside the timed snapshot.
    spiral->spiralBackImage = bundlePicture("spiral_1_back");
    spiral->spiralFrontImage = bundlePicture("spiral_1_front");
    spiral->setNeedsLayout();
    spiral->layoutIfNeeded();
    report("spiral snapshot 2048x1536", timeMs([&] { snapshotImage(*spiral); }), copyMs(4 * kSpiralBytes),
           "copy of 4 layers", 150);

    auto front = Bundle::main().urlForResource("spiral_1_front", "png");
    if (!front) return 1;
    PictureFileCache cache(std::size_t{64} << 20);
    // This untimed first request fills the cache, so the timed ones below measure a repeated
    // request.
    cache.picture(*front);
    // The reference here is a full load of the file, not a memory copy: a ratio of 0.01 means the
    // cache is a hundred times faster.
    report("spiral picture from the cache", timeMs([&] { cache.picture(*front); }),
           timeMs([&] { loadFromFile(*front); }), "decoding the file", 1);
    return 0;
}
