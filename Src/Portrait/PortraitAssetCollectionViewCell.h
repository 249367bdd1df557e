#pragma once
// A frame cell of the frame picker: the frame picture, or the placeholder with a spinner
// while the frame downloads; an accent border while it is the chosen frame.

#include "Platform/UIKit/UICollectionViewCell.h"

class UIActivityIndicatorView;
class UIImageView;

class PortraitAssetCollectionViewCell : public UICollectionViewCell {
public:
    using UICollectionViewCell::UICollectionViewCell;

    std::shared_ptr<UIActivityIndicatorView> activityView;
    std::weak_ptr<UIImageView> assetImageView;

    void awakeFromNib() override;
    void prepareForReuse() override;
    virtual void setupAppearance();
    // The picker's border; the collection view's own selection never calls it.
    virtual void setSelectedLook(bool selected);
    void setupLoader();
    void layoutLoader();
    void showLoader();
    void hideLoader();
    // The image view; a nib without it is a broken invariant.
    std::shared_ptr<UIImageView> requireImageView() const;
};
