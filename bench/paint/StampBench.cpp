// Mask stamping alone: each move stamps 25 times with a 150-pixel brush into a 2048 x 1536 mask,
// as one finger move of the object-removal brush does, for the hard and the smooth brush, marking
// and keeping. Prints the median and best time per move (wall and processor time of all threads)
// and the ratio to a memcpy of the bytes those stamps cover, measured in the same run.


#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Src/Rendering/MaskDrawer.h"
#include "Src/Rendering/RenderingResources.h"

namespace {

constexpr int kWidth = 2048, kHeight = 1536, kStamps = 25, kMoves = 200;
constexpr float kSize = 150;

// Where stamp i of move m lands: a wavy path, one pixel per stamp, as a slow pan.
void stampCentre(int move, int i, double& x, double& y) {
    const double t = move * kStamps + i;
    x = 200 + std::fmod(t, 1650.0);
    y = 768 + 450 * std::sin(t / 800);
}

struct Figures {
    double medianWall = 0, bestWall = 0, meanProcessor = 0;
};

Figures stampMoves(MaskDrawer& drawer, OperationType mode) {
    std::vector<double> walls;
    double processor = 0;
    for (int move = 0; move < kMoves; ++move) {
        const double cpu = BenchSupport::processorMilliseconds();
        const auto start = BenchSupport::Clock::now();
        drawer.beginStroke();
        for (int i = 0; i < kStamps; ++i) {
            double x, y;
            stampCentre(move, i, x, y);
            drawer.drawBrushStamp(mode, x, y, kSize);
        }
        drawer.endStroke();
        RenderingResources::flush();
        walls.push_back(BenchSupport::millisecondsSince(start));
        processor += (BenchSupport::processorMilliseconds() - cpu) / kMoves;
    }
    std::sort(walls.begin(), walls.end());
    return {walls[walls.size() / 2], walls.front(), processor};
}

// The same stamps' rows copied within a mask-sized buffer: the bytes a stamp touches, once each.
double memcpyReference() {
    std::vector<std::uint8_t> from(std::size_t(kWidth) * kHeight * 4, 7), to(from.size());
    const std::size_t rowBytes = std::size_t(kSize) * 4;
    std::vector<double> walls;
    for (int move = 0; move < kMoves; ++move) {
        const auto start = BenchSupport::Clock::now();
        for (int i = 0; i < kStamps; ++i) {
            double x, y;
            stampCentre(move, i, x, y);
            const int left = int(x - kSize / 2), top = int(y - kSize / 2);
            for (int row = top; row < top + int(kSize); ++row) {
                const std::size_t offset = (std::size_t(row) * kWidth + std::size_t(left)) * 4;
                std::memcpy(to.data() + offset, from.data() + offset, rowBytes);
            }
        }
        walls.push_back(BenchSupport::millisecondsSince(start));
    }
    std::sort(walls.begin(), walls.end());
    if (to[std::size_t(768) * kWidth * 4 + 800] != 7) std::printf("  (copy missed)\n");
    return walls[walls.size() / 2];
}

}  // namespace

int main() {
    setenv("BRELLUM_RESOURCES", BRELLUM_RESOURCES_DIR, 0);
    RunLoop::main().useManualClock(true);
    std::printf("Stamps: %d moves of %d stamps, brush %.0f pixels, mask %d x %d\n", kMoves, kStamps, kSize, kWidth,
                kHeight);
    const double copy = memcpyReference();
    struct Case {
        const char* name;
        bool smooth;
        OperationType mode;
    } cases[] = {{"hard mark", false, OperationType::draw},
                 {"hard keep", false, OperationType::remove},
                 {"smooth mark", true, OperationType::draw},
                 {"smooth keep", true, OperationType::remove}};
    for (const Case& c : cases) {
        MaskDrawer drawer(c.smooth, kWidth, kHeight);
        stampMoves(drawer, c.mode);  // warm-up: pipelines, brush pictures, pool threads
        const Figures f = stampMoves(drawer, c.mode);
        std::printf("  %-12s median %6.3f ms  best %6.3f ms per move, processor %6.3f ms; %5.1f x memcpy (%.3f ms)\n",
                    c.name, f.medianWall, f.bestWall, f.meanProcessor, f.medianWall / copy, copy);
    }
    return 0;
}
