#pragma once
// The spiral picker: the "none" cell, then the sets of the groups Spiral, Border and Wings
// as the screen lists them, padded with placeholder cells to 18. Sets not on disk download
// as soon as their cell appears; a tap on "none" or on a set on disk moves the yellow
// border and tells the owner. Every scroll step reports which group the strip shows.

#include "Platform/UIKit/UICollectionView.h"
#include "Src/Shell/PickerFlowLayout.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SpiralMetaDataModel;
class SpiralModel;

class SpiralDelegate {
public:
    virtual ~SpiralDelegate() = default;
    // None for the "none" cell.
    virtual void didSelectSpiral(const std::shared_ptr<SpiralModel>& model) = 0;
};

class UnderLineDelegate {
public:
    virtual ~UnderLineDelegate() = default;
    // 1 Spiral, 2 Border, 3 Wings.
    virtual void selectTab(int group) = 0;
};

class SpiralContentCollectionView : public UICollectionView,
                                    public UICollectionViewDataSource,
                                    public PickerFlowLayout {
public:
    explicit SpiralContentCollectionView(const CGRect& frame);

    const std::string cellID = "SpiralContentCollectionViewCell";
    const std::string noneCollectionViewCell = "NoneCollectionViewCell";
    std::weak_ptr<SpiralDelegate> spiralDelegate;
    std::weak_ptr<UnderLineDelegate> underLineDelegate;
    int selectedRow = 1;
    // The chosen set's group, lit while the strip slides to that set and rests there; a drag or
    // a tab press hands the tabs back to the offset rule.
    std::optional<int> chosenGroup;
    const double cellGap = 12;
    double cellSize = 0;
    // The padded cell counts of Spiral ("none" included), Border and Wings.
    std::vector<double> countArr;
    std::vector<std::shared_ptr<SpiralMetaDataModel>> metaDataModels;
    std::map<std::shared_ptr<SpiralMetaDataModel>, std::shared_ptr<SpiralModel>> imageModelMap;

    void awakeFromNib() override;
    // Stores the rows and recounts the groups; the caller reloads.
    virtual void setModels(const std::vector<std::shared_ptr<SpiralMetaDataModel>>& models);
    virtual void updateCellBorder(const IndexPath& indexPath, int state);
    void selectInitialSpiral();
    std::shared_ptr<SpiralModel> selectedSpiralModel() const;
    // The counts the visible-group rule and the tabs use: those of an empty list until set.
    std::array<double, 3> groupCounts() const;
    // The group (1, 2 or 3) shown at the horizontal content offset.
    int visibleGroup(double offset) const;
    // The row a group's tab scrolls to, kept within the strip.
    int tabTargetRow(int group);

    int numberOfItemsInSection(UICollectionView& collectionView, int section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& collectionView,
                                                        const IndexPath& indexPath) override;
    void willDisplay(UICollectionView& collectionView, UICollectionViewCell& cell, const IndexPath& indexPath) override;
    void didSelectItemAt(UICollectionView& collectionView, const IndexPath& indexPath) override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewWillBeginDragging(UIScrollView& scrollView) override;

    static constexpr int kMinimumCells = 18;

private:
    std::shared_ptr<SpiralModel> makeModel(const std::shared_ptr<SpiralMetaDataModel>& item);
    void downloadFinished(const std::shared_ptr<SpiralMetaDataModel>& item, const IndexPath& indexPath, bool success);
    bool isPlaceholderRow(int row) const { return row >= static_cast<int>(metaDataModels.size()); }
    CGSize itemSize(const IndexPath& indexPath) override;
    PickerSpacing pickerSpacing() const override;
};
