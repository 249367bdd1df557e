#pragma once
// The download spinner of a content picker cell.

#include "Platform/UIKit/UIActivityIndicatorView.h"

#include <memory>

class UIView;

// White at half opacity, resizing with the cell, added over the cell's content and hidden.
std::shared_ptr<UIActivityIndicatorView> makeCellLoader(UIView& cell);
// Over the picture's bounds, centred on the cell, at 0.6 of that size.
void layoutCellLoader(UIActivityIndicatorView& loader, const UIView& picture, const UIView& cell);
void showCellLoader(UIActivityIndicatorView* loader);
void hideCellLoader(UIActivityIndicatorView* loader);
