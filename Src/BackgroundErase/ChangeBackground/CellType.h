#pragma once
// The two fixed cells at the head of the background picker; every later row is a catalogue item.

#include <optional>

enum class CellType : int { picker = 0, noneCell = 1 };

inline std::optional<CellType> cellTypeFromRow(int row) {
    if (row == static_cast<int>(CellType::picker)) return CellType::picker;
    if (row == static_cast<int>(CellType::noneCell)) return CellType::noneCell;
    return std::nullopt;
}
