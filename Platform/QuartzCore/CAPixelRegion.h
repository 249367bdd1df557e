#pragma once
// Whole-pixel regions of the screen as lists of disjoint rectangles, for the damage tracker's
// reasoning about which pixels a layer paints over entirely.

#include <vector>

#include "Platform/CoreGraphics/CGGeometry.h"

using CAPixelRegion = std::vector<CGRect>;

// The whole pixels inside r; null when there are none.
CGRect CAPixelsInside(const CGRect& r);
// The pixels a rectangle with corners rounded by `radius` covers entirely: the rectangle less
// its corner squares, as disjoint bands.
CAPixelRegion CASolidPixels(const CGRect& r, CGFloat radius);
// a less b, as up to four disjoint rectangles.
CAPixelRegion CASubtract(const CGRect& a, const CGRect& b);
// a less every rectangle of b.
CAPixelRegion CASubtract(const CGRect& a, const CAPixelRegion& b);
// The pixels in both regions.
CAPixelRegion CAIntersect(const CAPixelRegion& a, const CAPixelRegion& b);
double CAArea(const CAPixelRegion& region);
