#pragma once
// The removal engine of the object-removal editor: the patch engine or the downloaded model.

#include <optional>

enum class InpaintModeType : int { basic = 0, advanced = 1 };

inline std::optional<InpaintModeType> inpaintModeTypeFromRawValue(int raw) {
    if (raw == 0) return InpaintModeType::basic;
    if (raw == 1) return InpaintModeType::advanced;
    return std::nullopt;
}
