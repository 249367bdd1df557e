// Replays a two-second stroke (120 touch moves, one per 60 Hz frame) on a 2048 x 1536 picture
// through the object-removal canvas in a 390 x 600 panel, where the brush is 257 pixels wide.
// Each frame does what the application does for one move: stamps into the mask, tints the view
// texture, draws the loupe and presents the view; the GPU queue is drained before the clock
// stops so the frame's work is really done. Prints the mean and the worst frame per tool, and
// what the end of a stroke costs (read-back, empty-mask test, history save).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/UIKit/UIImage.h"
#include "Src/Inference/ImageInpaint.h"
#include "Src/ObjectRemoval/CanvasPanelView.h"
#include "Src/ObjectRemoval/UndoRedoWrapper.h"
#include "Src/Rendering/RenderingResources.h"

namespace {

constexpr int kWidth = 2048, kHeight = 1536, kMoves = 120;

UIImageRef makePicture() {
    return UIImage::create(CGImage::create(kWidth, kHeight, BenchSupport::smoothTones(kWidth, kHeight)));
}

// A wavy stroke across most of the picture, one point per move.
CGPoint strokePoint(int i) { return BenchSupport::wavyStrokePoint(i, kMoves); }

struct Timing {
    double mean = 0, worst = 0, release = 0, processor = 0, releaseProcessor = 0;
};

Timing replay(CanvasPanelView& panel, OperationType tool) {
    MTKDrawingView& canvas = *panel.drawingView;
    canvas.setDrawingMode(tool);
    canvas.setLassoMode(tool == OperationType::lasso);
    std::vector<double> frames;
    canvas.beginStroke(strokePoint(0));
    const double processStart = BenchSupport::processorMilliseconds();
    for (int i = 1; i <= kMoves; ++i) {
        const auto start = BenchSupport::Clock::now();
        canvas.continueStroke(strokePoint(i));
        canvas.drawInMTKView(canvas);
        RenderingResources::flush();
        frames.push_back(BenchSupport::millisecondsSince(start));
    }
    Timing timing;
    timing.processor = (BenchSupport::processorMilliseconds() - processStart) / kMoves;
    const double processLift = BenchSupport::processorMilliseconds();
    const auto lift = BenchSupport::Clock::now();
    canvas.endStroke(strokePoint(kMoves));
    RenderingResources::flush();
    timing.releaseProcessor = BenchSupport::processorMilliseconds() - processLift;
    timing.release = BenchSupport::millisecondsSince(lift);
    for (double f : frames) timing.mean += f / frames.size();
    timing.worst = *std::max_element(frames.begin(), frames.end());
    return timing;
}

// What the editor does when a brush stroke ends: one read-back of picture and mask, the
// empty-mask test of the buttons and the history save. The references are memcpys of the same
// bytes (picture and mask) in the same run, into new memory and into a reused buffer.
void printStrokeEnd(CanvasPanelView& panel) {
    MTKDrawingView& canvas = *panel.drawingView;
    canvas.setDrawingMode(OperationType::draw);
    canvas.setLassoMode(false);
    ImageInpaint engine;
    auto history = std::make_shared<UndoRedoWrapper>();
    history->setBaseState(canvas.image);
    const std::size_t bytes = std::size_t(kWidth) * kHeight * 4;
    std::vector<std::uint8_t> from(bytes * 2, 1), to(bytes * 2);
    double readBack = 0, maskTest = 0, save = 0, end = 0, copy = 0, copyFresh = 0, worstEnd = 0;
    std::vector<std::vector<std::uint8_t>> kept;  // as the history keeps its pictures
    constexpr int kRounds = 10;
    using ms = std::chrono::duration<double, std::milli>;
    for (int round = 0; round <= kRounds; ++round) {
        canvas.beginStroke(strokePoint(round));
        canvas.continueStroke(strokePoint(round + 5));
        canvas.endStroke(strokePoint(round + 5));
        RenderingResources::flush();
        const auto start = BenchSupport::Clock::now();
        const auto pair = canvas.exportImageAndMask();
        const auto read = BenchSupport::Clock::now();
        const bool empty = engine.isMaskEmpty(*pair.second);
        const auto tested = BenchSupport::Clock::now();
        history->updateCanvasModel(pair.first, pair.second, true);
        history->saveState();
        const auto done = BenchSupport::Clock::now();
        std::memcpy(to.data(), from.data(), to.size());
        const auto copied = BenchSupport::Clock::now();
        // A read-back makes new pictures that the history keeps: the same copy into new memory.
        std::vector<std::uint8_t> freshPicture(bytes), freshMask(bytes);
        std::memcpy(freshPicture.data(), from.data(), bytes);
        std::memcpy(freshMask.data(), from.data() + bytes, bytes);
        const auto copiedFresh = BenchSupport::Clock::now();
        kept.push_back(std::move(freshPicture));
        kept.push_back(std::move(freshMask));
        RunLoop::main().runUntilIdle();
        if (empty) std::printf("  (the stroke left no mark)\n");
        if (round == 0) continue;  // warm-up
        readBack += ms(read - start).count() / kRounds;
        maskTest += ms(tested - read).count() / kRounds;
        save += ms(done - tested).count() / kRounds;
        end += ms(done - start).count() / kRounds;
        worstEnd = std::max(worstEnd, ms(done - start).count());
        copy += ms(copied - done).count() / kRounds;
        copyFresh += ms(copiedFresh - copied).count() / kRounds;
    }
    std::printf(
        "  stroke end   mean %6.2f ms   worst %6.2f ms: read-back %.2f ms, mask test %.2f ms, history save %.2f ms\n"
        "  read-back    %.1f x memcpy of picture and mask (%zu MB) into new memory (%.2f ms), %.1f x into a reused "
        "buffer (%.2f ms)\n",
        end, worstEnd, readBack, maskTest, save, readBack / copyFresh, 2 * bytes >> 20, copyFresh, readBack / copy,
        copy);
}

}  // namespace

int main() {
    setenv("BRELLUM_RESOURCES", BRELLUM_RESOURCES_DIR, 0);
    RunLoop::main().useManualClock(true);
    auto root = std::make_shared<UIView>(CGRect{0, 0, 390, 600});
    auto panel = std::make_shared<CanvasPanelView>(CGRect{0, 0, 390, 600});
    panel->image = makePicture();
    root->addSubview(panel);
    root->layoutIfNeeded();
    RunLoop::main().runUntilIdle();
    if (!panel->drawingView || !panel->drawingView->brushSizeInPixel) {
        std::fprintf(stderr, "the canvas did not set up\n");
        return 1;
    }
    std::printf("Paint: %d moves on %d x %d, brush %.2f pixels\n", kMoves, kWidth, kHeight,
                *panel->drawingView->brushSizeInPixel);
    struct Tool {
        const char* name;
        OperationType type;
    } tools[] = {{"brush", OperationType::draw},
                 {"eraser", OperationType::remove},
                 {"lasso", OperationType::lasso},
                 {"clone stamp", OperationType::cloneStamp},
                 {"restore", OperationType::restore}};
    const double copy = BenchSupport::memcpyMs(std::size_t(kWidth) * kHeight * 4);
    std::printf("  memcpy of the picture's %.1f MB: %.2f ms\n", kWidth * kHeight * 4 / 1e6, copy);
    for (const Tool& tool : tools) {
        replay(*panel, tool.type);  // warm-up: pipelines, lazily made textures
        const Timing timing = replay(*panel, tool.type);
        std::printf(
            "  %-12s mean %6.2f ms   worst %6.2f ms per frame, lift %6.2f ms; processor %6.2f ms per frame, "
            "%6.2f ms to lift; mean / memcpy %.1f, lift / memcpy %.1f\n",
            tool.name, timing.mean, timing.worst, timing.release, timing.processor, timing.releaseProcessor,
            timing.mean / copy, timing.release / copy);
    }
    printStrokeEnd(*panel);
    return 0;
}
