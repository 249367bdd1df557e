/*
 * Offers numbered gradients and keeps the choice in the models' isSelected flags rather than in an
 * index. setupGradientColorModels fills the list and a tap moves the flag; both report to the
 * owner and then reload, so the cells redraw from the flags.
 */
#include "Src/Portrait/PortraitColorCollectionView.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UINib.h"
#include "Src/Portrait/PortraitColorCollectionViewCell.h"
#include "Src/Portrait/PortraitColorModel.h"
#include "Src/Shell/PickerLayouts.h"

PortraitColorCollectionView::PortraitColorCollectionView(const CGRect& frame)
    : UICollectionView(frame, horizontalStripLayout(20)) {}

void PortraitColorCollectionView::awakeFromNib() {
    UICollectionView::awakeFromNib();
    registerNib(UINib::make(cellID), cellID);
    auto self = std::static_pointer_cast<PortraitColorCollectionView>(shared_from_this());
    setDelegate(self);
    dataSource = std::static_pointer_cast<UICollectionViewDataSource>(self);
    showsHorizontalScrollIndicator = false;
}

void PortraitColorCollectionView::setupGradientColorModels() {
    // At least one entry is needed, because front() on an empty list is undefined.
    if (totalGradientColor < 1) fatalError("PortraitColorCollectionView: no gradients to offer");
    portraitGradientColorModelArr.clear();
    // Numbers start at 1 while items start at 0, so item 0 holds gradient 1 and item 24 holds
    // gradient 25.
    for (int n = 1; n <= totalGradientColor; ++n) portraitGradientColorModelArr.push_back(std::make_shared<PortraitColorModel>(n));
    portraitGradientColorModelArr.front()->isSelected = true;
    // The delegate has to be set before this call, or the first choice goes unreported.
    if (auto owner = portraitColorCVDelegate.lock()) owner->didSelectGradient(portraitGradientColorModelArr.front());
    reloadData();
}

int PortraitColorCollectionView::numberOfItemsInSection(UICollectionView&, int) {
    return static_cast<int>(portraitGradientColorModelArr.size());
}

std::shared_ptr<UICollectionViewCell> PortraitColorCollectionView::cellForItemAt(UICollectionView&,
                                                                                 const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<PortraitColorCollectionViewCell>(dequeueReusableCell(cellID, indexPath));
    if (!cell) fatalError("invalid cell type");
    // Set before configureCell, which reads it. A change of isNoneCell therefore shows once the
    // cells are configured again.
    cell->selectedCell = isNoneCell;
    cell->configureCell(*portraitGradientColorModelArr.at(static_cast<std::size_t>(indexPath.item)));
    return cell;
}

void PortraitColorCollectionView::didSelectItemAt(UICollectionView&, const IndexPath& indexPath) {
    scrollToItem(indexPath, UICollectionViewScrollPositionCenteredHorizontally, true);
    // Clearing every flag before setting one keeps a single choice. Tapping the chosen swatch
    // again still reports it.
    for (const auto& model : portraitGradientColorModelArr) model->isSelected = false;
    auto chosen = portraitGradientColorModelArr.at(static_cast<std::size_t>(indexPath.item));
    chosen->isSelected = true;
    if (auto owner = portraitColorCVDelegate.lock()) owner->didSelectGradient(chosen);
    reloadData();
}

CGSize PortraitColorCollectionView::itemSize(const IndexPath&) { return CGSize{30, 30}; }

PickerSpacing PortraitColorCollectionView::pickerSpacing() const { return {kPickerSectionInsets, std::nullopt, 20}; }
