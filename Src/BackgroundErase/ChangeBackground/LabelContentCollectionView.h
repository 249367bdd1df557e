#pragma once
// The horizontal strip of category tabs above the background picker. It is its own data
// source and delegate; the owner hears of every tap, also on the highlighted tab.

#include "Platform/UIKit/UICollectionView.h"
#include "Src/BackgroundErase/ChangeBackground/LabelModel.h"
#include "Src/Shell/PickerFlowLayout.h"

#include <vector>

class LabelContentCollectionView : public UICollectionView, public UICollectionViewDataSource, public PickerFlowLayout {
public:
    LabelContentCollectionView(const CGRect& frame, std::shared_ptr<UICollectionViewFlowLayout> layout);

    int selectedRow = 1;
    std::string cellID = "LabelContentCollectionViewCell";
    std::weak_ptr<LabelDelegate> labelDelegate;
    std::vector<std::shared_ptr<LabelModel>> arrayLabelData;
    CGFloat CELL_HEIGHT = 64;
    CGFloat CELL_WIDTH = 64;
    CGFloat CELL_GAP_VERTICAL = 12;
    CGFloat CELL_GAP_HORIZONTAL = 15;
    CGFloat TOP_SPACE = 0;
    CGFloat BOTTOM_SPACE = 0;
    CGFloat LEFT_SPACE = 16;
    CGFloat RIGHT_SPACE = 16;

    void awakeFromNib() override;
    virtual void setData(std::vector<std::shared_ptr<LabelModel>> data);
    virtual void setupDelegates();
    virtual std::shared_ptr<LabelModel> modelAt(const IndexPath& indexPath) const;
    virtual void setCellType(const IndexPath& indexPath, LabelCellType type);
    // The tab text's width in "DMSans-Regular" at 13 points.
    CGFloat textWidth(int row) const;

    // UICollectionViewDataSource
    int numberOfItemsInSection(UICollectionView& collectionView, int section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& collectionView,
                                                        const IndexPath& indexPath) override;
    // UICollectionViewDelegate
    void willDisplay(UICollectionView& collectionView, UICollectionViewCell& cell, const IndexPath& indexPath) override;
    void didSelectItemAt(UICollectionView& collectionView, const IndexPath& indexPath) override;

private:
    LabelCellType typeFor(int row) const;
    CGSize itemSize(const IndexPath& indexPath) override;
    PickerSpacing pickerSpacing() const override;
};
