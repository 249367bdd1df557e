#pragma once
// A set cell of the spiral picker: the set's icon, or the placeholder with a spinner while
// the set downloads.

#include "Platform/UIKit/UICollectionViewCell.h"

class SpiralModel;
class UIActivityIndicatorView;
class UIImageView;

class SpiralContentCollectionViewCell : public UICollectionViewCell {
public:
    using UICollectionViewCell::UICollectionViewCell;

    std::shared_ptr<UIActivityIndicatorView> activityView;
    std::weak_ptr<UIImageView> spiralCellImage;

    void awakeFromNib() override;
    void prepareForReuse() override;
    virtual void setupAppearance();
    // The icon, decoded once and cached; none when it cannot be read.
    virtual void configure(const SpiralModel& model);
    void setupLoader();
    void layoutLoader();
    void showLoader();
    void hideLoader();
    std::shared_ptr<UIImageView> requireImageView() const;
};
