// Replays a two-second erase stroke (120 touch moves) on a 2048 x 1536 picture through the
// refine screen's canvas in a 390 x 600 container, where the soft brush is 343 pixels wide.
// Each move does what the application does: stamps the segment into the mask, recomputes the
// cut-out (the masking pass), refreshes the view texture, draws the loupe and presents; the
// GPU queue is drained before the clock stops. Prints the mean and the worst move per tool,
// and the mean against one memcpy of the picture's bytes measured in the same run.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/UIKit/UIImage.h"
#include "Src/BackgroundErase/EraseCanvasView.h"
#include "Src/Rendering/RenderingResources.h"

namespace {

constexpr int kWidth = 2048, kHeight = 1536, kMoves = 120;
using BenchSupport::Clock;
using BenchSupport::millisecondsSince;
using BenchSupport::processorMilliseconds;

UIImageRef makePicture() {
    return UIImage::create(CGImage::create(kWidth, kHeight, BenchSupport::smoothTones(kWidth, kHeight)));
}

// Erased (white) around an upright ellipse that stands for the person.
UIImageRef makeMask() {
    std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double dx = (x - kWidth / 2.0) / 500, dy = (y - kHeight / 2.0) / 700;
            const std::uint8_t v = dx * dx + dy * dy < 1 ? 0 : 255;
            std::uint8_t* p = &pixels[(std::size_t(y) * kWidth + x) * 4];
            p[0] = p[1] = p[2] = v, p[3] = 255;
        }
    return UIImage::create(CGImage::create(kWidth, kHeight, std::move(pixels)));
}

// A wavy stroke across most of the picture, one point per move.
CGPoint strokePoint(int i) { return BenchSupport::wavyStrokePoint(i, kMoves); }

struct Timing {
    double mean = 0, worst = 0, processor = 0;
};

Timing replay(MTKEraseView& view, OperationType tool) {
    view.setDrawingMode(tool);
    std::vector<double> moves;
    view.beginStroke(strokePoint(0));
    const double processStart = processorMilliseconds();
    for (int i = 1; i <= kMoves; ++i) {
        const auto start = Clock::now();
        view.continueStroke(strokePoint(i));
        view.drawInMTKView(view);
        RenderingResources::flush();
        moves.push_back(millisecondsSince(start));
    }
    Timing timing;
    timing.processor = (processorMilliseconds() - processStart) / kMoves;
    view.endStroke(strokePoint(kMoves));
    RenderingResources::flush();
    for (double m : moves) timing.mean += m / moves.size();
    timing.worst = *std::max_element(moves.begin(), moves.end());
    return timing;
}

}  // namespace

int main() {
    setenv("BRELLUM_RESOURCES", BRELLUM_RESOURCES_DIR, 0);
    RunLoop::main().useManualClock(true);
    auto root = std::make_shared<UIView>(CGRect{0, 0, 390, 600});
    auto container = std::make_shared<EraseCanvasView>(CGRect{0, 0, 390, 600});
    container->image = makePicture();
    container->maskImage = makeMask();
    root->addSubview(container);
    const auto opening = Clock::now();
    root->layoutIfNeeded();
    RunLoop::main().runUntilIdle();
    RenderingResources::flush();
    const double openMs = millisecondsSince(opening);
    if (!container->drawingView || !container->drawingView->brushSizeInPixel) {
        std::fprintf(stderr, "the canvas did not set up\n");
        return 1;
    }
    MTKEraseView& view = *container->drawingView;
    // One copy of the picture's bytes, the best of several.
    const double reference = BenchSupport::best(BenchSupport::memcpyRuns(std::size_t(kWidth) * kHeight * 4, 20));
    std::printf("Erase: %d moves on %d x %d, soft brush %.2f pixels; canvas built in %.1f ms\n", kMoves, kWidth,
                kHeight, *view.brushSizeInPixel, openMs);
    std::printf("  memcpy of the picture's %.1f MB: %.2f ms\n", kWidth * kHeight * 4 / 1e6, reference);
    struct Tool {
        const char* name;
        OperationType type;
    } tools[] = {{"eraser", OperationType::draw}, {"restore", OperationType::remove}};
    for (const Tool& tool : tools) {
        replay(view, tool.type);  // warm-up: pipelines, first-touch of the textures
        const Timing timing = replay(view, tool.type);
        std::printf(
            "  %-8s mean %6.2f ms   worst %6.2f ms per move   mean / memcpy %.1f   processor %6.2f ms per move\n",
            tool.name, timing.mean, timing.worst, timing.mean / reference, timing.processor);
    }
    return 0;
}
