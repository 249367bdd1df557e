#pragma once
// One square of the overlay chooser: the picture, a selection border and a spinner while the
// item downloads. Built from the nib "OverlayCollectionViewCell".

#include <memory>

#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UICollectionViewCell.h"
#include "Platform/UIKit/UIImageView.h"

class OverlayCollectionViewCell : public UICollectionViewCell {
public:
    using UICollectionViewCell::UICollectionViewCell;

    std::shared_ptr<UIActivityIndicatorView> activityView;
    std::weak_ptr<UIImageView> thumb;

    void awakeFromNib() override;
    void prepareForReuse() override;
    virtual void setupAppearance();
    virtual void showSelection();
    virtual void hideSelection();
    void showActivity();
    void hideActivity();
    void layoutActivityView();
};
