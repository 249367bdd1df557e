/*
 * Runs a strip in which the row number is also the index into metaDataModels: row 0 is a null
 * entry and rows past the end are placeholders. The data manager replaces the list through
 * setModels, which reloads the strip. Cells are dequeued first and filled in willDisplay, from
 * imageModelMap when an entry can be had, otherwise by a download that ends in downloadFinished. A
 * tap moves selectedIndexInAssetCV and passes the owner an entry from the same map.
 */
#include "Src/Portrait/PortraitAssetCollectionView.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UINib.h"
#include "Src/Portrait/PortraitAssetCollectionViewCell.h"
#include "Src/Portrait/PortraitAssetModel.h"
#include "Src/Services/DataManager.h"
#include "Src/Services/PortraitMetaDataModel.h"
#include "Src/Shell/CatalogueStrip.h"
#include "Src/Shell/NoneCollectionViewCell.h"
#include "Src/Shell/PickerLayouts.h"

PortraitAssetCollectionView::PortraitAssetCollectionView(const CGRect& frame)
    : UICollectionView(frame, horizontalStripLayout(12)) {}

void PortraitAssetCollectionView::connectCatalogue() {
    // The shared data manager keeps this callback, so it holds the picker weakly and does nothing
    // once the picker is gone.
    std::weak_ptr<PortraitAssetCollectionView> weak = std::static_pointer_cast<PortraitAssetCollectionView>(shared_from_this());
    DataManager::shared().setDataUpdateCallBack(
        [weak](DataManager::Models models) {
            if (auto picker = weak.lock()) picker->setModels(models);
        },
        DataType::Portrait);
    // The fetch follows the registration, so its answer finds the callback in place.
    DataManager::shared().fetchRemoteData(DataType::Portrait);
}

void PortraitAssetCollectionView::awakeFromNib() {
    // Both cell kinds are registered before setModels reloads, because dequeuing needs their
    // identifiers.
    UICollectionView::awakeFromNib();
    registerNib(UINib::make(cellID), cellID);
    registerNib(UINib::make(noneCollectionViewCell), noneCollectionViewCell);
    auto self = std::static_pointer_cast<PortraitAssetCollectionView>(shared_from_this());
    setDelegate(self);
    dataSource = std::static_pointer_cast<UICollectionViewDataSource>(self);
    showsHorizontalScrollIndicator = false;
    // Shows what the data manager already holds, without waiting for a fetch.
    setModels(DataManager::shared().modelsForType(DataType::Portrait));
}

void PortraitAssetCollectionView::setModels(const std::vector<std::shared_ptr<MetaDataModel>>& models) {
    // Starts again with just the none row. The cast below drops models of other types, so a null
    // can stand only at index 0. The selected row number is left as it is.
    metaDataModels.assign(1, nullptr);
    for (const auto& model : models)
        if (auto frame = std::dynamic_pointer_cast<PortraitMetaDataModel>(model)) metaDataModels.push_back(frame);
    reloadData();
}

int PortraitAssetCollectionView::numberOfItemsInSection(UICollectionView&, int) {
    // Three frames give four entries and six cells, with rows 4 and 5 as placeholders; eight
    // frames give nine cells and no placeholder.
    return std::max(static_cast<int>(metaDataModels.size()), kMinimumCells);
}

std::shared_ptr<UICollectionViewCell> PortraitAssetCollectionView::cellForItemAt(UICollectionView&,
                                                                                 const IndexPath& indexPath) {
    if (indexPath.item == 0) return dequeueReusableCell(noneCollectionViewCell, indexPath);
    auto cell = dequeueReusableCell(cellID, indexPath);
    auto frameCell = std::dynamic_pointer_cast<PortraitAssetCollectionViewCell>(cell);
    if (!frameCell) return std::make_shared<UICollectionViewCell>();
    // The cell's side follows the strip's width, so the spinner is placed again at each dequeue.
    frameCell->layoutLoader();
    return frameCell;
}

// Copies the item's URLs as they stand now and replaces any entry under the same item. The key is
// the pointer, so a new model object for the same picture gets its own entry.
std::shared_ptr<PortraitAssetModel> PortraitAssetCollectionView::makeEntry(
    const std::shared_ptr<PortraitMetaDataModel>& item, int row) {
    auto entry = std::make_shared<PortraitAssetModel>(item->assetUrl, item->thumbUrl, row);
    imageModelMap[item] = entry;
    return entry;
}

void PortraitAssetCollectionView::willDisplay(UICollectionView&, UICollectionViewCell& cell, const IndexPath& indexPath) {
    const int row = indexPath.item;
    // Row 0 is settled before the list is read, since its null entry would trip the fatal check
    // below.
    if (row == 0) {
        auto* none = dynamic_cast<NoneCollectionViewCell*>(&cell);
        if (!none) fatalError("invalid cell type");
        none->setSelectedLook(selectedIndexInAssetCV == 0);
        return;
    }
    auto* frameCell = dynamic_cast<PortraitAssetCollectionViewCell*>(&cell);
    if (!frameCell) fatalError("invalid cell type");
    auto picture = frameCell->requireImageView();
    // No item stands behind this row, so the spinner runs without a download until a reload brings
    // one.
    if (isPlaceholderRow(row)) {
        picture->setImage(UIImage::named("placeholder"));
        frameCell->setSelectedLook(false);
        frameCell->showLoader();
        return;
    }
    auto item = metaDataModels[static_cast<std::size_t>(row)];
    if (!item) fatalError("PortraitAssetCollectionView: no catalogue item at row " + std::to_string(row));
    auto found = imageModelMap.find(item);
    auto entry = found == imageModelMap.end() ? nullptr : found->second;
    frameCell->hideLoader();
    // A frame that is already finished gets its entry here and skips the download.
    if (!entry && item->isProcessingFinished) entry = makeEntry(item, row);
    if (entry) {
        picture->setImage(entry->getAssetImage());
    } else {
        // The weak pointer keeps a running download from prolonging the picker's life.
        startDownload(item, std::weak_ptr<PortraitAssetCollectionView>(
                                std::static_pointer_cast<PortraitAssetCollectionView>(shared_from_this())),
                      indexPath, &PortraitAssetCollectionView::downloadFinished);
        frameCell->showLoader();
        picture->setImage(UIImage::named("placeholder"));
    }
    // Cells are reused, so the border is set at each display, whether on or off.
    frameCell->setSelectedLook(row == selectedIndexInAssetCV);
}

void PortraitAssetCollectionView::downloadFinished(const std::shared_ptr<PortraitMetaDataModel>& item,
                                                   const IndexPath& indexPath, bool success) {
    // A cell that is off screen comes back null. No entry is made then; willDisplay or a tap makes
    // it later from the finished item. A failed download leaves the placeholder and spinner in
    // place.
    auto cell = std::dynamic_pointer_cast<PortraitAssetCollectionViewCell>(cellForItem(indexPath));
    if (!cell || !success) return;
    auto entry = makeEntry(item, indexPath.item);
    cell->requireImageView()->setImage(entry->getAssetImage());
    cell->hideLoader();
}

// With the row off screen both casts give null and nothing is drawn; willDisplay sets the border
// when the row returns.
void PortraitAssetCollectionView::drawSelectedLook(int row, bool selected) {
    auto cell = cellForItem(IndexPath{row, 0});
    if (auto none = std::dynamic_pointer_cast<NoneCollectionViewCell>(cell))
        none->setSelectedLook(selected);
    else if (auto frameCell = std::dynamic_pointer_cast<PortraitAssetCollectionViewCell>(cell))
        frameCell->setSelectedLook(selected);
}

void PortraitAssetCollectionView::didSelectItemAt(UICollectionView&, const IndexPath& indexPath) {
    const int row = indexPath.item;
    // The placeholder test guards the index. Row 0 also yields a null item, so the flag is passed
    // on separately to tell the two apart.
    auto item = isPlaceholderRow(row) ? nullptr : metaDataModels[static_cast<std::size_t>(row)];
    if (!canChooseRow(isPlaceholderRow(row), item.get())) return;
    if (row == selectedIndexInAssetCV) return;
    // The old row is cleared before the index is overwritten: going from 1 to 3, row 1 loses its
    // border, the index becomes 3, then row 3 gains one.
    drawSelectedLook(selectedIndexInAssetCV, false);
    selectedIndexInAssetCV = row;
    drawSelectedLook(row, true);
    scrollToItem(indexPath, UICollectionViewScrollPositionCenteredHorizontally, true);
    std::shared_ptr<PortraitAssetModel> choice;
    if (row == 0) {
        choice = std::make_shared<PortraitAssetModel>(std::nullopt, std::nullopt, 0);
    } else {
        auto found = imageModelMap.find(item);
        // A frame that finished while its cell was away has no entry yet: it gets one now,
        // so the canvas shows what the border says.
        choice = found != imageModelMap.end() ? found->second : makeEntry(item, row);
        // The entry may date from a list where the item stood at another row, so its number is
        // brought up to date.
        choice->indexNo = row;
    }
    // The owner is told last, when the index and border already show the new choice.
    if (auto owner = portraitAssetCVDelegate.lock()) owner->didSelectAsset(choice);
}

CGSize PortraitAssetCollectionView::itemSize(const IndexPath&) {
    const CGFloat side = contentCellSide(bounds().size.width);
    return CGSize{side, side};
}

PickerSpacing PortraitAssetCollectionView::pickerSpacing() const {
    // The last value scales with the strip: 12 at a width of 375, 24 at 750.
    return {kPickerSectionInsets, std::nullopt, 12 * bounds().size.width / 375};
}
