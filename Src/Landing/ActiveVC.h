#pragma once
// The feature chosen on the landing screen, by the raw values the tiles and buttons use.

#include <optional>

enum class ActiveVC : int {
    Quelmoravint = 0,  // object removal
    ChangeBackground = 1,
    Portrait = 2,
    spiral = 3,
    doubleExposure = 5,
    backgroundBlur = 6,
};

// None for 4 and every value outside the cases.
inline std::optional<ActiveVC> activeVCFromRawValue(int rawValue) {
    switch (rawValue) {
        case 0: case 1: case 2: case 3: case 5: case 6: return static_cast<ActiveVC>(rawValue);
        default: return std::nullopt;
    }
}
