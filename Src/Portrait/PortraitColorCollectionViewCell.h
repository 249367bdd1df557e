#pragma once
// One gradient swatch: a disc of the gradient, or for the chosen gradient a white ring
// around a smaller gradient disc with a thin black edge.

#include "Platform/UIKit/UICollectionViewCell.h"

class PortraitColorModel;

class PortraitColorCollectionViewCell : public UICollectionViewCell {
public:
    using UICollectionViewCell::UICollectionViewCell;

    // Nib outlets; siblings in the content view, the inner one above and centred on the outer.
    std::weak_ptr<UIView> outerLayerView;
    std::weak_ptr<UIView> innerLayerView;
    // The picker's none mode: no selected look.
    bool selectedCell = false;

    void awakeFromNib() override;
    virtual void setupLayerViews();
    virtual void configureCell(const PortraitColorModel& model);
};
