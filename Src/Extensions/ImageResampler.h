#pragma once
// High-quality (Lanczos-3) resampling of premultiplied 8-bit RGBA bitmaps.

#include "Platform/CoreGraphics/CGImage.h"

// nullptr when either size is zero.
CGImageRef resampleLanczos(const CGImage& source, int width, int height);
