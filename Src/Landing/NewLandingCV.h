#pragma once
// The landing screen's tile list: one column of full-width tiles, the first a hero tile
// with a looping video. It fills itself, and tells its owner which feature was tapped.

#include "Platform/UIKit/UICollectionView.h"
#include "Src/Landing/ActiveVC.h"
#include "Src/Landing/CellViewModel.h"
#include "Src/Shell/PickerFlowLayout.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NewLandingCVDelegate {
public:
    virtual ~NewLandingCVDelegate() = default;
    virtual void didSelectFeature(ActiveVC feature) = 0;
};

class NewLandingCV : public UICollectionView, public UICollectionViewDataSource, public PickerFlowLayout {
public:
    explicit NewLandingCV(const CGRect& frame, std::shared_ptr<UICollectionViewFlowLayout> layout = nullptr);

    std::weak_ptr<NewLandingCVDelegate> newLandingCVDelegate;
    const std::string cellID = "NewLandingCVCell";
    const std::string quelmoravintCellId = "QuelmoravintCell";
    CGFloat CELL_GAP = 13;
    std::vector<CellViewModel> cellViewModels;
    double bottomGap = 100;

    void awakeFromNib() override;
    virtual void setupCollectionView();
    // Replaces the list with the six tiles and reloads.
    virtual void reloadModels();
    void draw(const CGRect& rect) override;

    // The tile height as a share of the list's width.
    static constexpr double kTileHeightRatio = 0.3379721669980119;
    CGFloat tileHeight() const;
    static std::optional<URL> videoURL(ActiveVC feature);

    // Data source and delegate.
    int numberOfSections(UICollectionView& collectionView) override;
    int numberOfItemsInSection(UICollectionView& collectionView, int section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& collectionView,
                                                        const IndexPath& indexPath) override;
    void didSelectItemAt(UICollectionView& collectionView, const IndexPath& indexPath) override;

private:
    std::shared_ptr<UICollectionViewCell> heroCell(const IndexPath& indexPath, const CellViewModel& model);
    bool firstDrawDone_ = false;
    CGSize itemSize(const IndexPath& indexPath) override;
    PickerSpacing pickerSpacing() const override;
};
