#pragma once
// Turns the network's packed RGB bytes into an opaque picture.

#include "Platform/UIKit/UIImage.h"

#include <cstdint>

class UIImageHelper {
public:
    // An upright picture of scale 1 with alpha 255, or nullptr when it cannot be made (logged).
    UIImageRef convertRGBBufferToUIImage(const std::uint8_t* buffer, int width, int height) const;
};
