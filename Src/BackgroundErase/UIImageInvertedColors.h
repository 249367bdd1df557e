#pragma once
// Colour inversion of a picture, with which a person mask (person white) becomes the erase
// mask that the refine canvas edits (person black).

#include "Platform/UIKit/UIImage.h"

// Red, green and blue inverted, alpha kept, at the picture's pixel size and scale, upright
// orientation; null without a bitmap.
UIImageRef invertedColors(const UIImage& image);
