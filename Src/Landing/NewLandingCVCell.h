#pragma once
// An ordinary landing tile: a still picture under two title lines and a bottom label.

#include "Platform/UIKit/UICollectionViewCell.h"
#include "Src/Landing/CellViewModel.h"

#include <memory>
#include <optional>

class UIImageView;
class UILabel;

class NewLandingCVCell : public UICollectionViewCell {
public:
    using UICollectionViewCell::UICollectionViewCell;

    std::weak_ptr<UILabel> firstTitleLabel;
    std::weak_ptr<UILabel> secondTitleLabel;
    std::weak_ptr<UIImageView> cellImageView;
    std::weak_ptr<UILabel> cellBottomLabel;
    std::optional<CellViewModel> viewModel;

    // Shows the model; a missing model or outlet stops the program.
    virtual void configure();
};
