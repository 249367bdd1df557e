#pragma once
// Picture operations the editors share: making one-colour and resized bitmaps, reading
// and writing files, turning pictures upright, fitting, cutting and composing them.
// Results are new pictures at scale 1 unless said otherwise; none when no picture results.

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIImage.h"

#include <optional>

// A picture of the size filled with the colour.
UIImageRef makeImage(const UIColorRef& color, CGSize size);
// Exactly size.width × size.height pixels (truncated), high-quality resampling, same orientation.
UIImageRef resizeImageUsingVImage(const UIImage& image, CGSize size);
// JPEG at the quality; the folder is made first when asked. None after a "-- Error: " line.
std::optional<URL> saveAsJPEG(const UIImage& image, const URL& fileURL, bool createFolder = true,
                              CGFloat quality = 1.0);
UIImageRef loadFromFile(const URL& fileURL, CGFloat scale = 1.0);
// The picture itself when upright, else drawn upright at its own size and scale.
UIImageRef fixedOrientation(const UIImageRef& image);
// Scaled (up or down) so that the longer side meets the size.
UIImageRef scaledToFit(const UIImage& image, CGSize size);
// Redrawn so that its longer side is exactly the side (enlarging smaller pictures), sides
// rounded down; none when a side would round to 0.
UIImageRef resizedToFitSquare(const UIImage& image, double side);
// The background with the shape (the receiver) cut out; mode 1 uses white instead.
UIImageRef maskedComposite(const UIImage& shape, int fillMode, const UIImageRef& background);
UIImageRef cropped(const UIImage& image, const CGRect& rect);
// The base and the receiver stretched into (150, 150, 725, 725) of the base's size.
UIImageRef compositeInFrameRect(const UIImage& image, const UIImage& base);
// The base and the receiver stretched into the lower half of the base's size.
UIImageRef overlaid(const UIImage& image, const UIImage& base);
// Stretched to the size; the size must not be empty.
UIImageRef redrawnAtSize(const UIImage& image, CGSize size);

// A picture of the size in the colour, at the screen's scale.
UIImageRef image(const UIColor& color, CGSize size);
