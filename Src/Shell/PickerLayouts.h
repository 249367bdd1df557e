#pragma once
// What the catalogue content strips share: one horizontally scrolling row,
// 16 points of inset at either end, and square cells scaled with the strip's width.

#include "Platform/UIKit/UICollectionViewFlowLayout.h"
#include "Platform/UIKit/UIGeometry.h"

#include <memory>

inline const UIEdgeInsets kPickerSectionInsets{0, 16, 0, 16};

// In one horizontal row the gap between two cells is the line spacing.
inline std::shared_ptr<UICollectionViewFlowLayout> horizontalStripLayout(CGFloat gap) {
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->scrollDirection = UICollectionViewScrollDirection::horizontal;
    layout->minimumLineSpacing = gap;
    return layout;
}

// A strip 375 points wide has 64-point cells.
inline CGFloat contentCellSide(CGFloat stripWidth) { return 64 * stripWidth / 375; }
