#pragma once
// The "none" option of the portrait and spiral pickers: rounded, with an accent border
// while selected. The border is the pickers' own selection: the collection view's selection
// state of its cells plays no part, so a tap on another cell never draws or clears it.

#include "Platform/UIKit/UICollectionViewCell.h"

class NoneCollectionViewCell : public UICollectionViewCell {
public:
    using UICollectionViewCell::UICollectionViewCell;

    void awakeFromNib() override;
    void setupCell();
    // Border 1.5 points wide when selected, none otherwise.
    void setSelectedLook(bool selected);
};

// Radius 10, the border left unclipped, in "BaseAccentColor" where the bundle has it: the
// look the content cells share with the "none" cell.
void setupContentCellAppearance(UIView& cell);
