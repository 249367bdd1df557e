#pragma once
// The strip of 25 gradient swatches. One entry is always the chosen one; a tap chooses
// another and tells the owner. In none mode (no frame chosen) no swatch looks chosen.

#include "Platform/UIKit/UICollectionView.h"
#include "Src/Shell/PickerFlowLayout.h"

#include <memory>
#include <string>
#include <vector>

class PortraitColorModel;

class PortraitColorCVDelegate {
public:
    virtual ~PortraitColorCVDelegate() = default;
    virtual void didSelectGradient(const std::shared_ptr<PortraitColorModel>& model) = 0;
};

class PortraitColorCollectionView : public UICollectionView,
                                    public UICollectionViewDataSource,
                                    public PickerFlowLayout {
public:
    explicit PortraitColorCollectionView(const CGRect& frame);

    bool isNoneCell = false;
    const std::string cellID = "PortraitColorCollectionViewCell";
    int totalGradientColor = 25;
    std::vector<std::shared_ptr<PortraitColorModel>> portraitGradientColorModelArr;
    std::weak_ptr<PortraitColorCVDelegate> portraitColorCVDelegate;

    void awakeFromNib() override;
    // Builds the entries, chooses and reports the first, reloads.
    virtual void setupGradientColorModels();

    int numberOfItemsInSection(UICollectionView& collectionView, int section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& collectionView,
                                                        const IndexPath& indexPath) override;
    void didSelectItemAt(UICollectionView& collectionView, const IndexPath& indexPath) override;

private:
    CGSize itemSize(const IndexPath& indexPath) override;
    PickerSpacing pickerSpacing() const override;
};
