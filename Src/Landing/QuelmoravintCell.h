#pragma once
// The landing hero tile: a looping video behind the titles, covered by its still first
// frame until the tile list fades that out.

#include "Platform/UIKit/UICollectionViewCell.h"
#include "Src/Landing/CellViewModel.h"

#include <memory>
#include <optional>

class LoopVideoPlayer;
class UIImageView;
class UILabel;

class QuelmoravintCell : public UICollectionViewCell {
public:
    using UICollectionViewCell::UICollectionViewCell;

    std::weak_ptr<LoopVideoPlayer> videoPlayerView;
    std::weak_ptr<UILabel> cellBottomLabel;
    std::weak_ptr<UILabel> secondTitleLabel;
    std::weak_ptr<UILabel> firstTitleLabel;
    std::weak_ptr<UIImageView> firstFrame;
    std::optional<CellViewModel> viewModel;

    // Titles, still picture and bottom label from the model; the video is not touched.
    virtual void configure();
};
