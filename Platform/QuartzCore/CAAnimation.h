#pragma once
// Basic property animations of a layer: a key path, from and to values, a duration
// and a timing curve, run on the run loop's clock.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreGraphics/CGGeometry.h"

enum class CAMediaTimingFunctionName { linear, easeIn, easeOut, easeInEaseOut, defaultTiming };

// Maps elapsed fraction [0, 1] to progress [0, 1].
double CAMediaTimingProgress(CAMediaTimingFunctionName name, double fraction);

// The animatable values: opacity (a number), position, bounds and affine transform.
using CAAnimationValue = std::variant<double, CGPoint, CGRect, CGAffineTransform>;

class CABasicAnimation {
public:
    explicit CABasicAnimation(std::string keyPath) : keyPath(std::move(keyPath)) {}
    static std::shared_ptr<CABasicAnimation> animation(const std::string& keyPath) {
        return std::make_shared<CABasicAnimation>(keyPath);
    }

    // "position", "bounds", "transform" or "opacity".
    std::string keyPath;
    std::optional<CAAnimationValue> fromValue;
    std::optional<CAAnimationValue> toValue;  // absent: the layer's model value
    double duration = 0.25;
    double beginTime = 0;  // delay after adding
    CAMediaTimingFunctionName timingFunction = CAMediaTimingFunctionName::defaultTiming;
    // Called on the main run loop; true when it ran to its end, false when removed.
    std::function<void(bool finished)> completion;
};

// Seconds on the main run loop's clock.
double CACurrentMediaTime();
