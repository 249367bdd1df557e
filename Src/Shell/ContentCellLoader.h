#pragma once
// The download spinner of a content picker cell, and the cell's nib content.

#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIImageView.h"

#include <memory>
#include <vector>

class UIView;

// A dark 64-point tile with its picture inset by 4 points, the picture as the cell's outlet.
template <typename Cell>
std::vector<std::shared_ptr<UIView>> makeContentCell(std::weak_ptr<UIImageView> Cell::*outlet) {
    auto cell = std::make_shared<Cell>(CGRect{{0, 0}, {64, 64}});
    cell->setBackgroundColor(UIColor::make(0.16, 0.16, 0.16, 1));
    auto picture = std::make_shared<UIImageView>(CGRect{{4, 4}, {56, 56}});
    picture->setContentMode(UIViewContentMode::scaleAspectFit);
    picture->autoresizingMask =
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    cell->contentView()->addSubview(picture);
    (*cell).*outlet = picture;
    return {cell};
}

// White at half opacity, resizing with the cell, added over the cell's content and hidden.
std::shared_ptr<UIActivityIndicatorView> makeCellLoader(UIView& cell);
// Over the picture's bounds, centred on the cell, at 0.6 of that size.
void layoutCellLoader(UIActivityIndicatorView& loader, const UIView& picture, const UIView& cell);
void showCellLoader(UIActivityIndicatorView* loader);
void hideCellLoader(UIActivityIndicatorView* loader);
