/*
 * Maps the kinds to their names and back, with rawValue() as the only table; a new kind needs a
 * case there and an entry in allDataTypes.
 */
#include "Src/Services/DataType.h"

std::string rawValue(DataType type) {
    switch (type) {
        case DataType::DoubleExpo: return "DoubleExpo";
        case DataType::Spiral: return "Spiral";
        case DataType::Portrait: return "Portrait";
        case DataType::RemoveBackground: return "RemoveBackground";
    }
    return "";
}

std::optional<DataType> dataTypeFromRawValue(const std::string& raw) {
    for (DataType type : allDataTypes)
        if (rawValue(type) == raw) return type;
    return std::nullopt;
}
