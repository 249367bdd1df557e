#pragma once
// The frame picker: the "none" cell, then the catalogue's portrait frames, padded with
// placeholder cells to six. Frames not on disk download as soon as their cell appears;
// a tap on "none" or on a frame on disk moves the border and tells the owner.

#include "Platform/UIKit/UICollectionView.h"
#include "Src/Shell/PickerFlowLayout.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class MetaDataModel;
class PortraitAssetModel;
class PortraitMetaDataModel;

class PortraitAssetCVDelegate {
public:
    virtual ~PortraitAssetCVDelegate() = default;
    virtual void didSelectAsset(const std::shared_ptr<PortraitAssetModel>& model) = 0;
};

class PortraitAssetCollectionView : public UICollectionView,
                                    public UICollectionViewDataSource,
                                    public PickerFlowLayout {
public:
    explicit PortraitAssetCollectionView(const CGRect& frame);
    // Registers its catalogue callback and asks for the remote list; call once it is owned.
    void connectCatalogue();

    const std::string cellID = "PortraitAssetCollectionViewCell";
    const std::string noneCollectionViewCell = "NoneCollectionViewCell";
    int selectedIndexInAssetCV = 1;
    // Entry 0 is the none row.
    std::vector<std::shared_ptr<PortraitMetaDataModel>> metaDataModels;
    // By item identity; it only grows.
    std::map<std::shared_ptr<PortraitMetaDataModel>, std::shared_ptr<PortraitAssetModel>> imageModelMap;
    std::weak_ptr<PortraitAssetCVDelegate> portraitAssetCVDelegate;

    void awakeFromNib() override;
    virtual void setModels(const std::vector<std::shared_ptr<MetaDataModel>>& models);

    int numberOfItemsInSection(UICollectionView& collectionView, int section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& collectionView,
                                                        const IndexPath& indexPath) override;
    void willDisplay(UICollectionView& collectionView, UICollectionViewCell& cell, const IndexPath& indexPath) override;
    void didSelectItemAt(UICollectionView& collectionView, const IndexPath& indexPath) override;

    static constexpr int kMinimumCells = 6;

private:
    std::shared_ptr<PortraitAssetModel> makeEntry(const std::shared_ptr<PortraitMetaDataModel>& item, int row);
    void downloadFinished(const std::shared_ptr<PortraitMetaDataModel>& item, const IndexPath& indexPath, bool success);
    void drawSelectedLook(int row, bool selected);
    bool isPlaceholderRow(int row) const { return row >= static_cast<int>(metaDataModels.size()); }
    CGSize itemSize(const IndexPath& indexPath) override;
    PickerSpacing pickerSpacing() const override;
};
