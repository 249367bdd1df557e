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
    std::vector<const std::uint16_t*> window;
};

Ring& ringOfThread() {
    thread_local Ring ring;
    return ring;
}

// Pixels [x0 - margin, x1 + margin) of source row y as words before and after centre, the picture's
// edge pixels standing for those beyond it. With the margin a whole number of 8 pixels, the widened
// values are stored on the cache lines the row filter then loads: each load is forwarded whole.
void paddedSegment(const MPSImagePlane& source, int y, int x0, int x1, int margin, std::uint16_t* centre) {
    const int left = std::max(0, x0 - margin), right = std::min(source.width, x1 + margin);
    std::uint16_t* first = centre + (left - x0) * 4;
    widen(source.row(y) + left * 4, (right - left) * 4, first);
    for (std::uint16_t* p = centre - margin * 4; p < first; p += 4) std::memcpy(p, first, 8);
    const std::uint16_t* last = centre + (right - 1 - x0) * 4;
    for (std::uint16_t* p = centre + (right - x0) * 4; p < centre + (x1 - x0 + margin) * 4; p += 4)
        std::memcpy(p, last, 8);
}

// Columns [x0, x1) of rows [y0, y1) of the destination. The ring holds the row-filtered lines of
// source rows y - radius .. y + 1 + radius (clamped) for the rows y and y + 1 written together.
void blurTile(const MPSImagePlane& source, const MPSImagePlane& destination, const std::vector<std::uint16_t>& w,
              int x0, int x1, int y0, int y1) {
    const int radius = static_cast<int>(w.size()) - 1, values = (x1 - x0) * 4, slots = 2 * radius + 2;
    // Lines a cache line apart in their offsets from a page, or the ring's lines would all fall
    // in the same sets of the first-level cache.
    const std::size_t stride = (static_cast<std::size_t>(values) + 31) / 32 * 32 + 32;
    Ring& ring = ringOfThread();
    std::uint16_t* padded = paddedLine(ring.padded, x1 - x0, radius);
    const int margin = (radius + 7) / 8 * 8;
    ring.lines.resize(static_cast<std::size_t>(slots) * stride + 32);
    ring.window.resize(static_cast<std::size_t>(slots));
    // Lines start on a cache line: no vector load of the column filter is split.
    std::uint16_t* lines = ring.lines.data() + (64 - reinterpret_cast<std::uintptr_t>(ring.lines.data()) % 64) % 64 / 2;
    const auto line = [&](int sy) { return lines + static_cast<std::size_t>((sy - y0 + radius) % slots) * stride; };
    const auto window = [&](int first, int count) {
        for (int i = 0; i < count; ++i) ring.window[i] = line(first + i);
        return ring.window.data();
    };
    for (int sy = y0 - radius; sy < y1 + radius; ++sy) {
        paddedSegment(source, std::clamp(sy, 0, source.height - 1), x0, x1, margin, padded);
        // The segment two rows on is fetched meanwhile: the rows of a tile lie a whole row apart.
        const std::uint8_t* ahead = source.row(std::clamp(sy + 2, 0, source.height - 1));
        for (int x = std::max(0, x0 - margin) * 4; x < std::min(source.width, x1 + margin) * 4; x += 64)
            __builtin_prefetch(ahead + x);
        rowFilter(padded, w.data(), radius, values, line(sy));
        // The last row whose lines are all in: rows go out in pairs, a lone last one by itself.
        const int y = sy - radius;
        if (y < y0) continue;
        if ((y - y0) % 2 == 1)
            columnFilterPair(window(y - 1 - radius, slots), w.data(), radius, values,
                             destination.row(y - 1) + x0 * 4, destination.row(y) + x0 * 4);
        else if (y == y1 - 1)
            columnFilterPair(window(y - radius, slots - 1), w.data(), radius, values, destination.row(y) + x0 * 4,
                             nullptr);
    }
}

}  // namespace

void MPSGaussianRows::blur(const MPSImagePlane& source, const MPSImagePlane& destination, const SymmetricTaps& taps) {
    const std::vector<std::uint16_t> w = taps.fixedPoint();
    // Tiles narrow enough that the ring stays in the first-level cache, bands long enough that its
    // start-up (2 radius lines) stays small beside them; the pool shares out the tiles, so a late
    // thread leaves little undone.
    const int slots = 2 * taps.radius() + 1, least = std::max(16, 12 * taps.radius());
    const int tile = std::max(64, 4096 / slots / 8 * 8);
    const int tiles = (source.width + tile - 1) / tile;
    const int bands = std::max(1, source.height / least);
    MTLParallel::forRows(0, bands * tiles, 1, [&](int i0, int i1) {
        for (int i = i0; i < i1; ++i) {
            const int band = i / tiles, t = i % tiles;
            // Even tiles and bands: no sliver at the end.
            blurTile(source, destination, w, source.width * t / tiles, source.width * (t + 1) / tiles,
                     source.height * band / bands, source.height * (band + 1) / bands);
        }
    });
}
