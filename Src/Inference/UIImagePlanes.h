#pragma once
// Float planes of a picture's bitmap for the inpainting network: values are the
// premultiplied bytes / 255, rows from the top, each row left to right.

#include "Platform/UIKit/UIImage.h"

#include <optional>
#include <vector>

// Red plane, then green, then blue; absent without a bitmap.
std::optional<std::vector<float>> planarRGBFloats(const UIImage& image);
// The red channel as one plane (white marks what is to be filled); absent without a bitmap.
std::optional<std::vector<float>> maskFloats(const UIImage& image);
