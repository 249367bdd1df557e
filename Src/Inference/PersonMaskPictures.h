#pragma once
// Picture operations of the person-mask path, shared with the change-background screens.

#include "Platform/UIKit/UIImage.h"

class UIView;

// The picture drawn again at scale 1: its pixel size is its point size rounded down.
UIImageRef redrawnAtScaleOne(const UIImageRef& image);
// The view's layer rendered at scale 1 into its bounds rounded down to whole points.
UIImageRef snapshotAtScaleOne(UIView& view);
// Pixels whose red, green and blue bytes are each at most 0.01 × 255.
long blackPixelCount(const UIImage& image);
// Reads the bitmap at 4 bytes per pixel with the width in points; outside the bitmap is not black.
bool isBlackPixel(const UIImage& image, double x, double y);
