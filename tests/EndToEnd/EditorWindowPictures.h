#pragma once
// The library photos of the editor window tests, each made by one function so that a real
// photo of a person can take its place, and the pixel measures the tests read.

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreGraphics/CGGeometry.h"

#include <filesystem>

namespace windowtest {

// A person (face, hair, shoulders) in front of a fine-grained textured background, portrait,
// 1536 × 2048, written as a JPEG. The person's face is around personFace().
void writePersonPhoto(const std::filesystem::path& path);
CGRect personFace();
CGRect backgroundWindow();

// Standard deviation of the luminance inside the rectangle.
double luminanceSpread(const CGImage& image, const CGRect& rect);
// Mean absolute difference of the colour channels inside the rectangle.
double meanDifference(const CGImage& a, const CGImage& b, const CGRect& rect);
// The picture file last added to the folder, decoded.
CGImageRef newestPicture(const std::filesystem::path& folder);

}  // namespace windowtest
