#pragma once
// A phone photo's worth of detail for the picker's window test and benchmark: smooth tones under
// fine noise, so that the JPEG is of a real size and takes a real decode.

#include "Platform/CoreGraphics/CGImageCodec.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

inline std::vector<std::uint8_t> phonePhotoJPEG(int width, int height) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
            const int noise = int(random() % 24);
            p[0] = std::uint8_t(x * 200 / width + noise), p[1] = std::uint8_t(y * 200 / height + noise);
            p[2] = std::uint8_t((x + y) * 100 / (width + height) + noise), p[3] = 255;
        }
    return *CGImageCodec::encodeJPEG(*CGImage::create(width, height, std::move(pixels)), 0.9);
}
