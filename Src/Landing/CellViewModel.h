#pragma once
// One landing tile: its picture, two title lines, the bottom label and the feature it opens.

#include "Platform/UIKit/UIImage.h"
#include "Src/Landing/ActiveVC.h"

#include <optional>
#include <string>

struct CellViewModel {
    UIImageRef image;
    std::optional<std::string> firstTitle;
    std::optional<std::string> secondTiltle;
    std::optional<std::string> bottomTitle;
    std::optional<ActiveVC> CellElement;
};
