/*
 * Builds pictures from a paint function and reads single pixels back, premultiplying straight RGBA
 * on the way in and dividing the alpha out again on the way out.
 */
#include "tests/Portrait/PortraitTestSupport.h"

#include <cstdlib>
#include <vector>

UIImageRef paintedPicture(int width, int height,
                          const std::function<std::array<std::uint8_t, 4>(int, int)>& paint) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto colour = paint(x, y);
            std::uint8_t* pixel = &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
            // Integer division loses a little: a red of 200 at alpha 128 is stored as 100 and
            // pixelAt reads it back as 199, so comparisons need a tolerance.
            for (int c = 0; c < 3; ++c) pixel[c] = static_cast<std::uint8_t>(colour[c] * colour[3] / 255);
            pixel[3] = colour[3];
        }
    }
    return UIImage::create(CGImage::create(width, height, std::move(bytes)));
}

std::array<int, 4> pixelAt(const UIImage& picture, int x, int y) {
    const std::uint8_t* pixel = picture.cgImage()->row(y) + x * 4;
    const int alpha = pixel[3];
    // Keeps a zero alpha out of the divisions below.
    if (alpha == 0) return {0, 0, 0, 0};
    return {pixel[0] * 255 / alpha, pixel[1] * 255 / alpha, pixel[2] * 255 / alpha, alpha};
}

bool isNear(const std::array<int, 4>& pixel, const std::array<int, 4>& expected, int tolerance) {
    for (int c = 0; c < 4; ++c)
        if (std::abs(pixel[c] - expected[c]) > tolerance) return false;
    return true;
}
