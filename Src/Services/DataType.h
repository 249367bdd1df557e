#pragma once
// The four kinds of downloadable content. The raw value names the kind's folder in the
// documents folder, its list in the realtime database and the prefix of its item flags.

#include <array>
#include <optional>
#include <string>

enum class DataType { DoubleExpo, Spiral, Portrait, RemoveBackground };

inline constexpr std::array<DataType, 4> allDataTypes = {DataType::DoubleExpo, DataType::Spiral, DataType::Portrait,
                                                         DataType::RemoveBackground};

std::string rawValue(DataType type);
// Exactly the four raw values, case-sensitive; anything else is no kind.
std::optional<DataType> dataTypeFromRawValue(const std::string& raw);
