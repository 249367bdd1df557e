#pragma once
// Redraws a picture stretched to an exact size at scale 1 (the aspect ratio is not kept).

#include "Platform/UIKit/UIImage.h"

// Sides are rounded down to whole pixels; nullptr for an empty size or a picture without bitmap.
UIImageRef resizedImage(const UIImageRef& image, CGSize size);
