#pragma once
// Runs drawing in a fresh, non-opaque UIKit image context and always closes it.

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/UIKit/UIImage.h"

#include <functional>

UIImageRef drawImageInContext(CGSize size, CGFloat scale, const std::function<void()>& drawing);
