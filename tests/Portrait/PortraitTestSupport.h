#pragma once
// Pictures and stepped gestures for the portrait and spiral tests.

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIPanGestureRecognizer.h"
#include "Platform/UIKit/UIPinchGestureRecognizer.h"
#include "Platform/UIKit/UIRotationGestureRecognizer.h"

#include <array>
#include <cstdint>
#include <functional>

// A picture of the size whose pixel at (x, y) is paint(x, y) as straight RGBA.
UIImageRef paintedPicture(int width, int height,
                          const std::function<std::array<std::uint8_t, 4>(int, int)>& paint);
// Straight RGBA of a pixel.
std::array<int, 4> pixelAt(const UIImage& picture, int x, int y);
bool isNear(const std::array<int, 4>& pixel, const std::array<int, 4>& expected, int tolerance = 12);

// A recogniser whose state and values the test sets, as its touches would.
template <typename Recognizer>
class SteppedGesture : public Recognizer {
public:
    void step(UIGestureRecognizerState state) { this->setState(state); }
};
