#pragma once
// Coverage of drawn text, rasterised once per text, font, size, device transform and place within
// a pixel: labels drawn again frame after frame, or moved by whole pixels, skip the glyph outlines
// and the scanline rasteriser. Kept for the texts drawn last, within a memory budget.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct CGCoverageRows {
    struct Row {
        int y, x0, x1;        // half-open columns, relative to the whole pixel the text was placed at
        std::size_t at;       // where the row's coverage starts in `coverage`
    };
    std::vector<Row> rows;
    std::vector<float> coverage;
};

namespace CGTextCoverage {

// The cached rows for key, made by `make` when missing. Safe to call from any thread.
std::shared_ptr<const CGCoverageRows> find(const std::string& key, const std::function<CGCoverageRows()>& make);

}  // namespace CGTextCoverage
