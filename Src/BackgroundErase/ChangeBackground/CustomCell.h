#pragma once
// A cell of the background picker: the thumbnail with its selection border, a caption and
// the rotating ring shown while the item downloads.

#include "Platform/UIKit/UICollectionViewCell.h"

class UIActivityIndicatorView;
class UIImageView;
class UILabel;

class CustomCell : public UICollectionViewCell {
public:
    using UICollectionViewCell::UICollectionViewCell;

    std::shared_ptr<UIActivityIndicatorView> activityView;
    std::weak_ptr<UILabel> label;
    std::weak_ptr<UIImageView> imageView;

    void awakeFromNib() override;
    void prepareForReuse() override;
    virtual void setupCellBorder();
    virtual void applySelectedStyle();
    virtual void applyUnselectedStyle();
    virtual void applyTileBackground();
    void layoutActivityView();
    void startSpinner();
    void stopSpinner();
    void setupActivityView();
    // The thumbnail's picture; a cell without its image view is a broken invariant.
    void setPicture(const std::shared_ptr<class UIImage>& picture);
};
