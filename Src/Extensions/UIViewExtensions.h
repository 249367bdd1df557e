#pragma once
// Rounded corners for panels, cells and banners, and the picture of a finished view.

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/UIKit/UIImage.h"

class UIView;

// Clips to the bounds and rounds with the radius; which corners stays as it was.
void roundCorners(UIView& view, CGFloat radius);
void roundTopCorners(UIView& view, CGFloat radius);
void roundBottomCorners(UIView& view, CGFloat radius);
// The view's layer at its bounds size, one pixel per point; the size must not be empty.
UIImageRef snapshotImage(UIView& view);
