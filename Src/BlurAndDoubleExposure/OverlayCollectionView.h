#pragma once
// The overlay chooser: a strip whose first cell opens the photo library and whose other cells
// are the catalogue's double-exposure overlays, downloaded as soon as they are shown.

#include <map>
#include <memory>
#include <vector>

#include "Platform/UIKit/UICollectionView.h"
#include "Platform/UIKit/UIImage.h"
#include "Src/Rendering/ImageModel.h"
#include "Src/Services/DoubleExpoMetaDataModel.h"

class OverlayCollectionViewDelegate {
public:
    virtual ~OverlayCollectionViewDelegate() = default;
    // Row 0 without a model: the library; a later row with the item's picture, or none.
    virtual void didSelectOverlay(int row, const std::shared_ptr<ImageModel>& model) = 0;
};

class OverlayCollectionView : public UICollectionView,
                              public UICollectionViewDataSource,
                              public UICollectionViewDelegate {
public:
    explicit OverlayCollectionView(const CGRect& frame);

    const UIEdgeInsets insetForSection{0, 16, 0, 16};
    const CGFloat minimumInteritemSpacingForSection = 16;
    const CGSize sizeForItem{60, 60};
    UIImageRef pickerThumb;
    const IndexPath mediaPickingIndex{0, 0};
    std::vector<std::shared_ptr<DoubleExpoMetaDataModel>> metaDataModels;
    std::map<std::shared_ptr<DoubleExpoMetaDataModel>, std::shared_ptr<ImageModel>> imageModelMap;
    // What each item's cell shows: its picture decoded at the cell's size, read once per file.
    std::map<std::shared_ptr<DoubleExpoMetaDataModel>, UIImageRef> thumbnailMap;
    IndexPath lastSelectedCell{1, 0};
    std::weak_ptr<OverlayCollectionViewDelegate> overlayCollectionViewDelegate;

    void awakeFromNib() override;
    virtual void setModels(std::vector<std::shared_ptr<DoubleExpoMetaDataModel>> models, int selected);
    void selectMediaPickingCell();

    int numberOfItemsInSection(UICollectionView&, int) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView&, const IndexPath& indexPath) override;
    void willDisplay(UICollectionView&, UICollectionViewCell& cell, const IndexPath& indexPath) override;
    void didSelectItemAt(UICollectionView&, const IndexPath& indexPath) override;
    std::optional<CGSize> sizeForItemAt(UICollectionView&, UICollectionViewFlowLayout&, const IndexPath&) override {
        return sizeForItem;
    }
    std::optional<UIEdgeInsets> insetForSectionAt(UICollectionView&, UICollectionViewFlowLayout&, int) override {
        return insetForSection;
    }
    std::optional<CGFloat> minimumInteritemSpacingForSectionAt(UICollectionView&, UICollectionViewFlowLayout&, int) override {
        return minimumInteritemSpacingForSection;
    }

private:
    // The item's picture from memory, or read from disk once it is there; null otherwise.
    std::shared_ptr<ImageModel> loadedModel(const std::shared_ptr<DoubleExpoMetaDataModel>& item);
    // The same for the cell's picture.
    UIImageRef loadedThumbnail(const std::shared_ptr<DoubleExpoMetaDataModel>& item);
    void downloadFinished(const std::shared_ptr<DoubleExpoMetaDataModel>& item, const IndexPath& indexPath, bool success);
};
