// Times full-target passes of the rendering core at 2048 x 1536, each next to a plain memory
// copy of the bytes the pass reads and writes, measured in the same run, and prints the ratio.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "bench/BenchSupport.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Metal/MTLParallel.h"
#include "Platform/UIKit/UIImage.h"
#include "Src/Rendering/BasicDrawer.h"
#include "Src/Rendering/MTLTextureExtensions.h"
#include "Src/Rendering/MaskDrawer.h"
#include "Src/Rendering/OverlayDrawer.h"
#include "Src/Rendering/RenderingResources.h"

namespace {

constexpr int kWidth = 2048, kHeight = 1536, kRuns = 15;
constexpr std::size_t kTextureBytes = std::size_t(kWidth) * kHeight * 4;

const char* onlyPass = nullptr;  // first command-line argument: run only passes whose name contains it

bool selected(const char* name) { return onlyPass == nullptr || std::strstr(name, onlyPass) != nullptr; }

double lastCpuMs = 0;  // processor time of one run of the last timed work, all threads together

// Median milliseconds of kRuns runs after one warm-up.
double timeMs(const std::function<void()>& work) {
    const auto timing = BenchSupport::medianOf(kRuns, work);
    lastCpuMs = timing.processorMs;
    return timing.ms;
}

// The processor time shows what a pass costs when the machine is shared and wall time suffers.
void report(const char* name, double passMs, double copyMs) {
    std::printf("%-42s %7.2f ms (cpu %7.2f ms)   copy %6.2f ms   ratio %5.2f\n", name, passMs, lastCpuMs, copyMs,
                passMs / copyMs);
}

std::shared_ptr<MTLTexture> patternTexture(bool maskLike) {
    std::vector<std::uint8_t> bytes(kTextureBytes);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &bytes[(std::size_t(y) * kWidth + x) * 4];
            const std::uint8_t v = maskLike ? ((x / 64 + y / 64) % 2 ? 255 : 0) : std::uint8_t(x ^ y);
            p[0] = v, p[1] = maskLike ? v : std::uint8_t(y), p[2] = maskLike ? v : std::uint8_t(x), p[3] = 255;
        }
    return RenderingResources::makeTexture(UIImage::create(CGImage::create(kWidth, kHeight, std::move(bytes))));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) onlyPass = argv[1];
    setenv("BRELLUM_RESOURCES", BRELLUM_RESOURCES_DIR, 0);
    std::printf("Rendering core on %d x %d, %d threads per pass, median of %d runs\n", kWidth, kHeight,
                MTLParallel::concurrency(), kRuns);

    auto picture = patternTexture(false), mask = patternTexture(true);
    auto target = RenderingResources::makeEmptyTexture(kWidth, kHeight);
    std::vector<std::uint8_t> from(kTextureBytes, 1), to(kTextureBytes), to2(kTextureBytes);
    const double copyOne = BenchSupport::memcpyMs(kTextureBytes, kRuns);
    const double copyTwo = timeMs([&] {
        std::memcpy(to.data(), from.data(), kTextureBytes);
        std::memcpy(to2.data(), from.data(), kTextureBytes);
    });

    BasicDrawer basic;
    if (selected("BasicDrawer")) {
        const double basicMs = timeMs([&] { basic.draw(picture, target, nullptr); });
        report("BasicDrawer full-target pass", basicMs, copyOne);
    }

    OverlayDrawer overlay({1, 0, 0, 0.5f});
    if (selected("OverlayDrawer")) {
        const double overlayMs = timeMs([&] { overlay.drawToTexture(picture, mask, target); });
        report("OverlayDrawer pass (reads two textures)", overlayMs, copyTwo);
    }

    // One stroke segment: 50 stamps of a 257-pixel brush along a diagonal, committed by endStroke.
    MaskDrawer maskDrawer(false, kWidth, kHeight);
    const auto paintSegment = [&] {
        maskDrawer.beginStroke();
        for (int i = 0; i < 50; ++i) maskDrawer.drawBrushStamp(OperationType::draw, 300 + i * 8.0, 300 + i * 6.0, 257);
        maskDrawer.endStroke();
    };
    const std::size_t stampBytes = 257 * 257 * 4;
    const double stampCopy = timeMs([&] {
        for (int i = 0; i < 50; ++i) std::memcpy(to.data() + i * stampBytes, from.data() + i * stampBytes, stampBytes);
    });
    if (selected("MaskDrawer")) report("MaskDrawer segment, 50 stamps at 257 px", timeMs(paintSegment), stampCopy);

    // What the editor does per painted frame: the segment, then the tint of the mask over the picture.
    if (selected("Painting frame")) {
        const double frameMs = timeMs([&] {
            paintSegment();
            overlay.drawToTexture(picture, maskDrawer.maskTexture, target);
        });
        report("Painting frame (segment + overlay)", frameMs, stampCopy + copyTwo);
    }

    if (selected("toUIImage")) {
        const double readBackMs = timeMs([&] { toUIImage(target); });
        report("MTLTexture.toUIImage", readBackMs, copyOne);
    }
    return 0;
}
