#pragma once
// How far one direction of a transfer has come. A total of -1 means unknown.

#include <cstdint>

struct Progress {
    std::int64_t totalUnitCount = -1;
    std::int64_t completedUnitCount = 0;

    double fractionCompleted() const {
        if (totalUnitCount <= 0) return 0.0;
        const double fraction = static_cast<double>(completedUnitCount) / static_cast<double>(totalUnitCount);
        return fraction > 1.0 ? 1.0 : fraction;
    }
};
