/*
 * Shows the spiral catalogue as a horizontal strip with a "none" cell first, and keeps the
 * selection, the group tabs and the canvas in agreement. setModels stores the list and its group
 * sizes; willDisplay shows a ready model or starts a download, and downloadFinished fills the
 * cell. Models are cached per item in imageModelMap, which display and selection share. A tap
 * fixes the lit tab through chosenGroup until the user drags, after which the tab follows the
 * scroll offset.
 */
#include "Src/Spiral/SpiralContentCollectionView.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UINib.h"
#include "Src/Services/SpiralMetaDataModel.h"
#include "Src/Shell/CatalogueStrip.h"
#include "Src/Shell/NoneCollectionViewCell.h"
#include "Src/Shell/PickerLayouts.h"
#include "Src/Spiral/SpiralContentCollectionViewCell.h"
#include "Src/Spiral/SpiralModel.h"

#include <algorithm>

namespace {

const CGColor kSelectionBorder{1, 0.87, 0.2, 1};
constexpr CGFloat kSelectionBorderWidth = 1.5;

std::array<double, 3> countGroups(const std::vector<std::shared_ptr<SpiralMetaDataModel>>& models) {
    // Spiral starts at 1 for the "none" row; items without a category are not counted.
    std::array<double, 3> counts{1, 0, 0};
    for (const auto& item : models) {
        if (!item || !item->categoryName) continue;
        if (*item->categoryName == "Spiral")
            ++counts[0];
        else if (*item->categoryName == "Border")
            ++counts[1];
        else if (*item->categoryName == "Wings")
            ++counts[2];
    }
    // Each group counts as at least six cells: 10 Spiral, 3 Border and no Wings items give 11, 6
    // and 6.
    for (double& count : counts) count = std::max(count, 6.0);
    return counts;
}

// The tab of an item's group; the "none" row sits with Spiral.
int groupOf(const SpiralMetaDataModel* item) {
    // An item with an unknown category also falls to the first tab.
    if (!item || !item->categoryName) return 1;
    if (*item->categoryName == "Border") return 2;
    return *item->categoryName == "Wings" ? 3 : 1;
}

void drawBorder(UIView& cell, bool selected) {
    // The colour is left alone when deselecting, since a width of 0 hides it.
    if (selected) cell.layer()->setBorderColor(kSelectionBorder);
    cell.layer()->setBorderWidth(selected ? kSelectionBorderWidth : 0);
}

}  // namespace

SpiralContentCollectionView::SpiralContentCollectionView(const CGRect& frame)
    : UICollectionView(frame, horizontalStripLayout(12)) {}

void SpiralContentCollectionView::awakeFromNib() {
    UICollectionView::awakeFromNib();
    // Both cell kinds must be registered before the data source is asked for a cell, as dequeuing
    // goes by these identifiers.
    registerNib(UINib::make(cellID), cellID);
    registerNib(UINib::make(noneCollectionViewCell), noneCollectionViewCell);
    auto self = std::static_pointer_cast<SpiralContentCollectionView>(shared_from_this());
    setDelegate(self);
    dataSource = std::static_pointer_cast<UICollectionViewDataSource>(self);
    showsHorizontalScrollIndicator = false;
}

void SpiralContentCollectionView::setModels(const std::vector<std::shared_ptr<SpiralMetaDataModel>>& models) {
    metaDataModels = models;
    const auto counts = countGroups(models);
    countArr.assign(counts.begin(), counts.end());
}

std::array<double, 3> SpiralContentCollectionView::groupCounts() const {
    // Before setModels has run there are no stored counts, and an empty list yields 6, 6 and 6.
    if (countArr.size() != 3) return countGroups({});
    return {countArr[0], countArr[1], countArr[2]};
}

int SpiralContentCollectionView::visibleGroup(double offset) const {
    const auto counts = groupCounts();
    // With counts 11, 6 and 6, a cell of 80 and a gap of 12, the first group ends at 16 + 880 +
    // 120 = 1016 and the second at 1016 + 480 + 72 = 1568. An offset equal to an end still belongs
    // to the group before it.
    const double end1 = 16 + counts[0] * cellSize + (counts[0] - 1) * cellGap;
    const double end2 = end1 + counts[1] * cellSize + counts[1] * cellGap;
    if (offset <= end1) return 1;
    return offset <= end2 ? 2 : 3;
}

int SpiralContentCollectionView::tabTargetRow(int group) {
    const auto counts = groupCounts();
    int row = 0;
    // With counts 11, 6 and 6 the targets are row 13 for the second tab and row 19 for the third;
    // in a strip of 15 rows the latter is cut to 14.
    if (group == 2) row = static_cast<int>(counts[0]) + 2;
    if (group == 3) row = static_cast<int>(counts[0] + counts[1]) + 2;
    // A small last group would put the target past the strip's end: its last row stands in.
    return std::min(row, std::max(numberOfItems(0) - 1, 0));
}

std::shared_ptr<SpiralModel> SpiralContentCollectionView::makeModel(const std::shared_ptr<SpiralMetaDataModel>& item) {
    auto model = SpiralModel::make(*item);
    // The key is the item's pointer, so an equal item in a new list has no cached model. The item
    // must not be null, as it is dereferenced above.
    imageModelMap[item] = model;
    return model;
}

void SpiralContentCollectionView::selectInitialSpiral() {
    // Row 0 is refused along with rows outside the list, because it is the "none" row and has no
    // set to start with.
    if (selectedRow <= 0 || selectedRow >= static_cast<int>(metaDataModels.size()) || !metaDataModels[selectedRow])
        fatalError("SpiralContentCollectionView: no set at the starting row");
    auto model = makeModel(metaDataModels[selectedRow]);
    Log::print("Event:: SpiralCV: " + model->description());
    if (auto owner = spiralDelegate.lock()) owner->didSelectSpiral(model);
}

std::shared_ptr<SpiralModel> SpiralContentCollectionView::selectedSpiralModel() const {
    if (selectedRow < 0 || selectedRow >= static_cast<int>(metaDataModels.size()))
        fatalError("SpiralContentCollectionView: the selected row lies outside the list");
    const auto& item = metaDataModels[selectedRow];
    // Null means either that the row has no item or that its model has not been made yet.
    if (!item) return nullptr;
    auto found = imageModelMap.find(item);
    return found == imageModelMap.end() ? nullptr : found->second;
}

int SpiralContentCollectionView::numberOfItemsInSection(UICollectionView&, int) {
    // A short list is padded to kMinimumCells, so a row may lie past its end; isPlaceholderRow has
    // to be asked before indexing.
    return std::max(static_cast<int>(metaDataModels.size()), kMinimumCells);
}

std::shared_ptr<UICollectionViewCell> SpiralContentCollectionView::cellForItemAt(UICollectionView&,
                                                                                 const IndexPath& indexPath) {
    if (indexPath.item == 0) return dequeueReusableCell(noneCollectionViewCell, indexPath);
    auto setCell = std::dynamic_pointer_cast<SpiralContentCollectionViewCell>(dequeueReusableCell(cellID, indexPath));
    if (!setCell) return std::make_shared<UICollectionViewCell>();
    setCell->layoutLoader();
    return setCell;
}

void SpiralContentCollectionView::willDisplay(UICollectionView&, UICollectionViewCell& cell, const IndexPath& indexPath) {
    const int row = indexPath.item;
    // Cells are reused, so the border is drawn afresh on each display; otherwise a recycled cell
    // could keep another row's selection.
    drawBorder(cell, row == selectedRow);
    if (dynamic_cast<NoneCollectionViewCell*>(&cell)) {
        cell.layer()->setCornerRadius(12);
        cell.setBackgroundColor(UIColor::make(0.16, 0.16, 0.16, 1));
        return;
    }
    auto* setCell = dynamic_cast<SpiralContentCollectionViewCell*>(&cell);
    if (!setCell) return;
    setCell->layer()->setCornerRadius(12);
    auto picture = setCell->requireImageView();
    // This check must stay ahead of the list access below.
    if (isPlaceholderRow(row)) {
        picture->setImage(UIImage::named("placeholder"));
        setCell->showLoader();
        return;
    }
    auto item = metaDataModels[static_cast<std::size_t>(row)];
    if (!item) fatalError("SpiralContentCollectionView: no catalogue item at row " + std::to_string(row));
    auto found = imageModelMap.find(item);
    auto model = found == imageModelMap.end() ? nullptr : found->second;
    // A recycled cell may still be showing its loader from another row.
    setCell->hideLoader();
    // The cached model comes first, then one made on the spot for a finished item; what remains
    // needs the download.
    if (!model && item->isProcessingFinished) model = makeModel(item);
    if (model) return setCell->configure(*model);
    startDownload(item, std::weak_ptr<SpiralContentCollectionView>(
                            std::static_pointer_cast<SpiralContentCollectionView>(shared_from_this())),
                  indexPath, &SpiralContentCollectionView::downloadFinished);
    setCell->showLoader();
    picture->setImage(UIImage::named("placeholder"));
}

void SpiralContentCollectionView::downloadFinished(const std::shared_ptr<SpiralMetaDataModel>& item,
                                                   const IndexPath& indexPath, bool success) {
    // Looked up again by index path, because the cell may have scrolled away during the download.
    // In that case no model is made here; willDisplay or didSelectItemAt makes it when needed.
    auto cell = std::dynamic_pointer_cast<SpiralContentCollectionViewCell>(cellForItem(indexPath));
    if (!cell || !success) return;
    cell->configure(*makeModel(item));
    cell->hideLoader();
}

void SpiralContentCollectionView::updateCellBorder(const IndexPath& indexPath, int state) {
    auto cell = cellForItem(indexPath);
    // An off-screen row yields a null cell, which fails both casts, so the dereference below is
    // reached only with a real one. Its border is drawn when it is next displayed.
    if (!std::dynamic_pointer_cast<NoneCollectionViewCell>(cell) &&
        !std::dynamic_pointer_cast<SpiralContentCollectionViewCell>(cell))
        return;
    // State 1 removes the border and any other value draws it.
    drawBorder(*cell, state != 1);
}

void SpiralContentCollectionView::didSelectItemAt(UICollectionView&, const IndexPath& indexPath) {
    const int row = indexPath.item;
    auto item = isPlaceholderRow(row) ? nullptr : metaDataModels[static_cast<std::size_t>(row)];
    if (!canChooseRow(isPlaceholderRow(row), item.get())) return;
    // The offset rule reads the strip's left edge, which a set centred there may leave in the
    // group before: the lit tab is the chosen set's, also while the strip slides to it.
    chosenGroup = groupOf(item.get());
    // chosenGroup is set before this call because scrolling reports to scrollViewDidScroll, which
    // reads it.
    scrollToItem(indexPath, UICollectionViewScrollPositionCenteredHorizontally, true);
    if (auto owner = underLineDelegate.lock()) owner->selectTab(*chosenGroup);
    // The old border is cleared while selectedRow still names the old row. Choosing the same row
    // again clears and redraws it.
    updateCellBorder(IndexPath{selectedRow, 0}, 1);
    selectedRow = row;
    updateCellBorder(IndexPath{selectedRow, 0}, 2);
    // Stays null for a row without an item, which tells the delegate that no spiral is chosen.
    std::shared_ptr<SpiralModel> model;
    if (item) {
        auto found = imageModelMap.find(item);
        // A set that finished while its cell was away has no model yet: it gets one now,
        // so the canvas shows what the border says.
        model = found != imageModelMap.end() ? found->second : makeModel(item);
        Log::print("Event:: SpiralCV: " + model->description());
    }
    if (auto owner = spiralDelegate.lock()) owner->didSelectSpiral(model);
}

void SpiralContentCollectionView::scrollViewDidScroll(UIScrollView& scrollView) {
    UICollectionViewDelegate::scrollViewDidScroll(scrollView);
    // A tapped tab wins over the offset for as long as chosenGroup is set.
    if (auto owner = underLineDelegate.lock()) owner->selectTab(chosenGroup.value_or(visibleGroup(contentOffset().x)));
}

void SpiralContentCollectionView::scrollViewWillBeginDragging(UIScrollView& scrollView) {
    UICollectionViewDelegate::scrollViewWillBeginDragging(scrollView);
    // From here on the user moves the strip, so the tab goes back to following the offset.
    chosenGroup.reset();
}

CGSize SpiralContentCollectionView::itemSize(const IndexPath&) {
    // Stored as well as returned, because visibleGroup works out the group ends from it.
    cellSize = contentCellSide(bounds().size.width);
    return CGSize{cellSize, cellSize};
}

PickerSpacing SpiralContentCollectionView::pickerSpacing() const { return {kPickerSectionInsets, 12, 12}; }
