#pragma once
// File extensions of TorchScript files.

#include <string>

enum class PytorchModelExtensionType { pt, pth };

inline std::string rawValue(PytorchModelExtensionType type) {
    return type == PytorchModelExtensionType::pt ? "pt" : "pth";
}
