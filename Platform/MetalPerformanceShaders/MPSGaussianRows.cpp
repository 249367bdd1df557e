#include "Platform/MetalPerformanceShaders/MPSGaussianRows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/Metal/MTLParallel.h"
#include "Platform/MetalPerformanceShaders/MPSBlurSteps.h"

using namespace mps;

namespace {

// A band's lines, kept with the thread between blurs so a slider's strokes take no fresh pages.
struct Ring {
    std::vector<std::uint16_t> padded, lines;
    std::vector<const std::uint16_t*> above, below;
};

Ring& ringOfThread() {
    thread_local Ring ring;
    return ring;
}

void intoLine(const MPSImagePlane& source, int y, std::uint16_t* line) { widen(source.row(y), source.width * 4, line); }

// Rows [y0, y1) of the destination. The ring holds the row-filtered lines of source rows
// y - radius .. y + radius (clamped) for the row y being written.
void blurBand(const MPSImagePlane& source, const MPSImagePlane& destination, const std::vector<std::uint16_t>& w, int y0, int y1) {
    const int radius = static_cast<int>(w.size()) - 1, values = source.width * 4, slots = 2 * radius + 1;
    // Lines a cache line apart in their offsets from a page, or the ring's lines would all fall
    // in the same sets of the first-level cache.
    const std::size_t stride = (static_cast<std::size_t>(values) + 31) / 32 * 32 + 32;
    Ring& ring = ringOfThread();
    ring.padded.resize(static_cast<std::size_t>(source.width + 2 * radius) * 4);
    ring.lines.resize(static_cast<std::size_t>(slots) * stride);
    ring.above.resize(static_cast<std::size_t>(radius) + 1);
    ring.below.resize(ring.above.size());
    const auto line = [&](int sy) { return ring.lines.data() + static_cast<std::size_t>((sy + slots) % slots) * stride; };
    for (int sy = y0 - radius; sy < y1 + radius; ++sy) {
        const int from = std::clamp(sy, 0, source.height - 1);
        intoLine(source, from, ring.padded.data() + radius * 4);
        padEdges(ring.padded.data(), source.width, radius);
        rowFilter(ring.padded.data() + radius * 4, w.data(), radius, values, line(sy - y0 + radius));
        const int y = sy - radius;
        if (y < y0) continue;
        for (int j = 1; j <= radius; ++j) ring.above[j] = line(y - j - y0 + radius), ring.below[j] = line(y + j - y0 + radius);
        columnFilter(line(y - y0 + radius), ring.above.data(), ring.below.data(), w.data(), radius, values,
                     destination.row(y));
    }
}

}  // namespace

void MPSGaussianRows::blur(const MPSImagePlane& source, const MPSImagePlane& destination, const SymmetricTaps& taps) {
    const std::vector<std::uint16_t> w = taps.fixedPoint();
    // Bands long enough that the ring's start-up (2 radius lines) stays small beside them.
    const int band = std::max(16, 6 * taps.radius());
    MTLParallel::forRows(0, source.height, band, [&](int y0, int y1) { blurBand(source, destination, w, y0, y1); });
}
