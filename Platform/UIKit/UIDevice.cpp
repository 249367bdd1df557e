/*
 * Classifies device orientations and provides the one shared device.
 */
#include "Platform/UIKit/UIDevice.h"

#include "Platform/Foundation/ProcessInfo.h"

// Face up, face down and unknown are neither landscape nor portrait, so the two tests are not
// opposites.
bool UIDeviceOrientationIsLandscape(UIDeviceOrientation orientation) {
    return orientation == UIDeviceOrientation::landscapeLeft || orientation == UIDeviceOrientation::landscapeRight;
}

bool UIDeviceOrientationIsPortrait(UIDeviceOrientation orientation) {
    return orientation == UIDeviceOrientation::portrait || orientation == UIDeviceOrientation::portraitUpsideDown;
}

std::shared_ptr<UIDevice> UIDevice::current() {
    // Created on the first call; later callers share its idiom and orientation.
    static const auto device = std::make_shared<UIDevice>();
    return device;
}

std::string UIDevice::systemVersion() const {
    return ProcessInfo::processInfo().operatingSystemVersionString();
}
