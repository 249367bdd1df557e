#pragma once
// The "none" option of the portrait and spiral pickers: rounded, with an accent border
// while selected.

#include "Platform/UIKit/UICollectionViewCell.h"

class NoneCollectionViewCell : public UICollectionViewCell {
public:
    using UICollectionViewCell::UICollectionViewCell;

    void awakeFromNib() override;
    void setupCell();
    void setSelected(bool selected) override;
};
