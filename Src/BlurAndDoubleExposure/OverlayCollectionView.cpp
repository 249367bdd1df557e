/*
 * Feeds the overlay strip and reports the user's choice to a delegate. Showing a cell takes its
 * small picture from memory or disk, or starts the download and fills the cell when that ends. A
 * tap reads the full-size picture, moves the selection border and passes the model on. Both kinds
 * of picture are cached by item, and row numbers index the model list directly, with row 0 kept
 * for the library.
 */
#include "Src/BlurAndDoubleExposure/OverlayCollectionView.h"

#include <cmath>

#include "Platform/CoreGraphics/CGImageCodec.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UICollectionViewFlowLayout.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UINib.h"
#include "Src/BlurAndDoubleExposure/OverlayCollectionViewCell.h"
#include "Src/Extensions/UIImageExtensions.h"
#include "Src/Services/InternetChecker.h"
#include "Src/Shell/CustomAlertManager.h"

namespace {
// Rows beyond the model list are filled with spinner placeholders: a list holding just the library
// slot shows row 0 and five placeholders.
constexpr int kMinimumCells = 6;
const char* const kCellIdentifier = "OverlayCollectionViewCell";
// The largest texture side the device takes: a larger overlay counts as unreadable.
constexpr double kTextureLimit = 16384;

UIImageRef readOverlay(const URL& file) {
    auto picture = loadFromFile(file, 1.0);
    if (!picture || picture->size().width > kTextureLimit || picture->size().height > kTextureLimit) return nullptr;
    return picture;
}

// The overlay as a cell shows it: decoded no larger than the cell's side in pixels needs, so a
// 2048-pixel picture comes out at a few hundred without being decoded whole. A picture too large
// for a texture is unreadable here too.
UIImageRef readThumbnail(const URL& file, CGFloat side) {
    std::string error;
    auto data = Data::contentsOf(file, &error);
    if (!data) {
        Log::print("-- Error: " + error);
        return nullptr;
    }
    // The size is read from the encoded data, so an oversized picture is turned away before any
    // pixels are decoded.
    const auto stored = CGImageCodec::storedSize(data->data(), data->size());
    if (!stored || stored->width > kTextureLimit || stored->height > kTextureLimit) return nullptr;
    // A side of 60 points on a screen of scale 3 asks for 180 pixels; rounding up keeps a
    // fractional result from falling short of the cell.
    return UIImage::fromData(*data, 1.0, static_cast<int>(std::ceil(side * UIScreen::main()->scale())));
}

std::shared_ptr<UICollectionViewFlowLayout> horizontalLayout() {
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->scrollDirection = UICollectionViewScrollDirection::horizontal;
    return layout;
}

bool samePath(const IndexPath& a, const IndexPath& b) { return a.item == b.item && a.section == b.section; }
}  // namespace

OverlayCollectionView::OverlayCollectionView(const CGRect& frame)
    : UICollectionView(frame, horizontalLayout()), pickerThumb(UIImage::named("qt_add_image")) {
    // The null entry stands for the library cell, so a row needs no offset into the list. Lists
    // given to setModels must keep this slot, since their entry 0 is never shown as an overlay.
    metaDataModels.push_back(nullptr);
}

void OverlayCollectionView::awakeFromNib() {
    UICollectionView::awakeFromNib();
    // shared() needs an owning shared_ptr, which does not exist yet in the constructor, so the
    // view is connected to itself here.
    auto me = std::static_pointer_cast<OverlayCollectionView>(shared());
    dataSource = std::static_pointer_cast<UICollectionViewDataSource>(me);
    setDelegate(std::static_pointer_cast<UICollectionViewDelegate>(me));
    registerNib(UINib::make(kCellIdentifier), kCellIdentifier);
}

void OverlayCollectionView::setModels(std::vector<std::shared_ptr<DoubleExpoMetaDataModel>> models, int selected) {
    metaDataModels = std::move(models);
    // Set before the reload, because willDisplay compares each row with it to decide on the
    // border.
    lastSelectedCell = IndexPath(selected, 0);
    reloadData();
}

int OverlayCollectionView::numberOfItemsInSection(UICollectionView&, int) {
    return std::max(kMinimumCells, static_cast<int>(metaDataModels.size()));
}

std::shared_ptr<UICollectionViewCell> OverlayCollectionView::cellForItemAt(UICollectionView&, const IndexPath& indexPath) {
    auto cell = dequeueReusableCell(kCellIdentifier, indexPath);
    auto overlayCell = std::dynamic_pointer_cast<OverlayCollectionViewCell>(cell);
    if (!overlayCell) return std::make_shared<UICollectionViewCell>();
    // Only the spinner is laid out here; picture, border and activity are set in willDisplay.
    overlayCell->layoutActivityView();
    return overlayCell;
}

std::shared_ptr<ImageModel> OverlayCollectionView::loadedModel(const std::shared_ptr<DoubleExpoMetaDataModel>& item) {
    if (auto found = imageModelMap.find(item); found != imageModelMap.end()) return found->second;
    if (!item->isProcessingFinished) return nullptr;
    auto picture = readOverlay(item->fileUrl);
    // A failed read is not cached, so the next tap tries the file again.
    if (!picture) return nullptr;
    auto model = std::make_shared<ImageModel>(picture);
    imageModelMap[item] = model;
    return model;
}

UIImageRef OverlayCollectionView::loadedThumbnail(const std::shared_ptr<DoubleExpoMetaDataModel>& item) {
    if (auto found = thumbnailMap.find(item); found != thumbnailMap.end()) return found->second;
    if (!item->isProcessingFinished) return nullptr;
    auto picture = readThumbnail(item->fileUrl, sizeForItem.width);
    if (picture) thumbnailMap[item] = picture;
    return picture;
}

void OverlayCollectionView::willDisplay(UICollectionView&, UICollectionViewCell& displayed, const IndexPath& indexPath) {
    auto* cell = dynamic_cast<OverlayCollectionViewCell*>(&displayed);
    if (!cell) return;
    // A reused cell may still be spinning for its former item; the branches below start the
    // spinner again where it is needed.
    cell->hideActivity();
    auto thumb = cell->thumb.lock();
    const int row = indexPath.item;
    if (row == 0) {
        if (thumb) thumb->setImage(pickerThumb);
    } else if (row >= static_cast<int>(metaDataModels.size())) {
        if (thumb) thumb->setImage(UIImage::named("placeholderSmall"));
        cell->hideSelection();
        cell->showActivity();
        // Leaves before the selection check, so a placeholder has no border even when
        // lastSelectedCell names its row.
        return;
    } else {
        auto item = metaDataModels[static_cast<std::size_t>(row)];
        if (auto picture = loadedThumbnail(item)) {
            if (thumb) thumb->setImage(picture);
        } else {
            item->download();
            cell->showActivity();
            if (thumb) thumb->setImage(UIImage::named("placeholderSmall"));
            std::weak_ptr<OverlayCollectionView> weak = std::static_pointer_cast<OverlayCollectionView>(shared());
            // The item stores this closure, so a strong reference to the item inside it would keep
            // the item alive through itself.
            std::weak_ptr<DoubleExpoMetaDataModel> weakItem = item;
            item->downloadCompletion = [weak, weakItem, indexPath](bool success) {
                auto self = weak.lock();
                auto target = weakItem.lock();
                if (self && target) self->downloadFinished(target, indexPath, success);
            };
        }
    }
    if (samePath(lastSelectedCell, indexPath)) cell->showSelection();
    else cell->hideSelection();
}

void OverlayCollectionView::downloadFinished(const std::shared_ptr<DoubleExpoMetaDataModel>& item,
                                             const IndexPath& indexPath, bool success) {
    // An overlay scrolled off screen has no cell; nothing is cached then, and loadedThumbnail can
    // read the file when the row is shown again.
    auto cell = std::dynamic_pointer_cast<OverlayCollectionViewCell>(cellForItem(indexPath));
    // The cell may show another item by now: a reused cell is left alone.
    const bool sameItem = indexPath.item < static_cast<int>(metaDataModels.size()) &&
                          metaDataModels[static_cast<std::size_t>(indexPath.item)] == item;
    if (!cell || !sameItem) return;
    if (!success) return cell->hideActivity();
    auto picture = readThumbnail(item->fileUrl, sizeForItem.width);
    if (!picture) return cell->hideActivity();
    thumbnailMap[item] = picture;
    // A picture read before is replaced by the new file's.
    if (imageModelMap.count(item))
        if (auto full = readOverlay(item->fileUrl)) imageModelMap[item] = std::make_shared<ImageModel>(full);
    if (auto thumb = cell->thumb.lock()) thumb->setImage(picture);
    cell->hideActivity();
}

void OverlayCollectionView::didSelectItemAt(UICollectionView&, const IndexPath& indexPath) {
    const int row = indexPath.item;
    auto owner = overlayCollectionViewDelegate.lock();
    if (row == 0) {
        // The border stays where it is, as the user may leave the library without picking;
        // selectMediaPickingCell moves it.
        if (owner) owner->didSelectOverlay(0, nullptr);
        return;
    }
    // With three models, rows 3 to 5 are placeholders and have no item to look up.
    if (row >= static_cast<int>(metaDataModels.size())) return CustomAlertManager::showNoInternetAlert();
    // Row 0 has returned by now, so the library can be opened repeatedly while an overlay already
    // chosen is not sent again.
    if (samePath(lastSelectedCell, indexPath)) return;
    auto item = metaDataModels[static_cast<std::size_t>(row)];
    if (!item->isProcessingFinished) {
        // willDisplay has already asked for the download, so a tap on an unfinished item only
        // explains why nothing arrives when offline.
        if (!InternetChecker::shared().isConnected()) CustomAlertManager::showNoInternetAlert();
        return;
    }
    auto model = loadedModel(item);
    // An unreadable picture keeps the selection where it was.
    if (!model) return;
    // Must come before lastSelectedCell changes, since that is the only record of which cell
    // carries the border.
    if (auto old = std::dynamic_pointer_cast<OverlayCollectionViewCell>(cellForItem(lastSelectedCell))) old->hideSelection();
    if (auto tapped = std::dynamic_pointer_cast<OverlayCollectionViewCell>(cellForItem(indexPath))) {
        tapped->showSelection();
        scrollToItem(indexPath, UICollectionViewScrollPositionCenteredHorizontally, true);
        reloadData();
        lastSelectedCell = indexPath;
    }
    if (owner) owner->didSelectOverlay(row, model);
}

// Gives the library cell the selection, which a tap on it does not do by itself.
void OverlayCollectionView::selectMediaPickingCell() {
    if (auto old = std::dynamic_pointer_cast<OverlayCollectionViewCell>(cellForItem(lastSelectedCell))) old->hideSelection();
    auto picker = std::dynamic_pointer_cast<OverlayCollectionViewCell>(cellForItem(mediaPickingIndex));
    if (!picker) return;
    picker->showSelection();
    scrollToItem(mediaPickingIndex, UICollectionViewScrollPositionCenteredHorizontally, true);
    reloadData();
    lastSelectedCell = mediaPickingIndex;
}
