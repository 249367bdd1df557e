#pragma once
// Collects the property changes made inside a UIView animation block, so that each
// changed layer gets an animation from its old value to the new one.

#include <memory>
#include <string>

#include "Platform/QuartzCore/CAAnimation.h"

class CALayer;

namespace UIViewAnimation {

// True inside an animation block (and not inside performWithoutAnimation).
bool isRecording();
// Remembers the value a layer property had before the first change in this block.
void record(const std::shared_ptr<CALayer>& layer, const std::string& keyPath, const CAAnimationValue& oldValue);

}  // namespace UIViewAnimation
