#pragma once
// One category tab: its text, and an underline while it is the highlighted one.

#include "Platform/UIKit/UICollectionViewCell.h"
#include "Platform/UIKit/UIColor.h"
#include "Src/BackgroundErase/ChangeBackground/LabelModel.h"

class UILabel;

class LabelContentCollectionViewCell : public UICollectionViewCell {
public:
    using UICollectionViewCell::UICollectionViewCell;

    std::weak_ptr<UIView> underLineView;
    std::weak_ptr<UILabel> labelText;
    UIColorRef selectedTextColor = UIColor::make(1, 0.87, 0.2, 1);
    UIColorRef otherTextColor = UIColor::make(0.8, 0.8, 0.84, 1);

    virtual void configure(const LabelModel& model);
    virtual void setCellType(LabelCellType type);
};
