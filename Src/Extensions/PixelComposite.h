#pragma once
// Pixel-for-pixel forms of the composing operations for the common case in which every
// picture is upright at scale 1 and lands on whole pixels without stretching: the same
// result as drawing through a context, without its general resampling. None when the case
// does not apply, and the caller draws through the context.

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/UIKit/UIImage.h"

// The background with the shape's opacity cut out (destination-out), both of one pixel size.
UIImageRef pixelMaskedComposite(const UIImage& shape, const UIImage& background);
// The rectangle of the picture, transparent where it lies outside.
UIImageRef pixelCropped(const UIImage& image, const CGRect& rect);
// A canvas of the base's size with the base and then the top drawn into the rectangle
// (source-over), both exactly the rectangle's size.
UIImageRef pixelTwoInRect(const UIImage& base, const UIImage& top, const CGRect& rect, CGSize canvas);
