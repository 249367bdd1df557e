/*
 * Builds a cell whose content view starts at the cell's full size and follows its later changes in
 * width and height.
 */
#include "Platform/UIKit/UICollectionViewCell.h"

UICollectionViewCell::UICollectionViewCell(const CGRect& frame)
    : UICollectionReusableView(frame), contentView_(std::make_shared<UIView>(CGRect{{0, 0}, frame.size})) {
    contentView_->autoresizingMask =
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(contentView_);
}
