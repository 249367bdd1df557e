/*
 * Keeps one shared screen's portrait size and scale, and works out the bounds from the device's
 * orientation at each call.
 */
#include "Platform/UIKit/UIScreen.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIDevice.h"

std::shared_ptr<UIScreen> UIScreen::main() {
    static const auto screen = std::make_shared<UIScreen>();
    return screen;
}

CGRect UIScreen::bounds() const {
    const bool landscape = UIDeviceOrientationIsLandscape(UIDevice::current()->orientation());
    // size_ itself stays portrait: in landscape the default 390 × 844 is returned as 844 × 390,
    // with the origin still at zero.
    const CGSize size = landscape ? CGSize{size_.height, size_.width} : size_;
    return CGRect{CGPoint{0, 0}, size};
}

CGFloat UIScreen::scale() const { return scale_; }

void UIScreen::setSize(CGSize size) {
    if (size.width <= 0 || size.height <= 0) fatalError("UIScreen: empty screen size");
    size_ = size;
}

void UIScreen::setScale(CGFloat scale) {
    if (scale <= 0) fatalError("UIScreen: scale must be positive");
    scale_ = scale;
}

void UIScreen::reset() {
    size_ = CGSize{390, 844};
    scale_ = 3;
}
