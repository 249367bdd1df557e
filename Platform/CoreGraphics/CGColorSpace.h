#pragma once
// The one colour space of this platform: device RGB. Bitmaps carry no colour management,
// so the object only stands where callers create and pass a colour space.

#include <cstddef>
#include <memory>
#include <string>

class CGColorSpace {
public:
    static std::shared_ptr<const CGColorSpace> deviceRGB() {
        static const auto space = std::make_shared<const CGColorSpace>();
        return space;
    }
    std::string name() const { return "kCGColorSpaceDeviceRGB"; }
    std::size_t numberOfComponents() const { return 3; }
};
