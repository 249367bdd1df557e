#pragma once
// The flow layout's four questions to a picker, answered once from what the picker gives: the
// size of a row's cell, and its spacing. Each picker says only those two.

#include "Platform/UIKit/UICollectionView.h"

#include <optional>

// The section's insets and its two gaps; a gap left empty is the layout object's own.
struct PickerSpacing {
    UIEdgeInsets sectionInsets;
    std::optional<CGFloat> lineSpacing;
    std::optional<CGFloat> interitemSpacing;
};

class PickerFlowLayout : public UICollectionViewDelegateFlowLayout {
public:
    std::optional<CGSize> sizeForItemAt(UICollectionView&, UICollectionViewFlowLayout&,
                                        const IndexPath& indexPath) final {
        return itemSize(indexPath);
    }
    std::optional<UIEdgeInsets> insetForSectionAt(UICollectionView&, UICollectionViewFlowLayout&, int) final {
        return pickerSpacing().sectionInsets;
    }
    std::optional<CGFloat> minimumLineSpacingForSectionAt(UICollectionView&, UICollectionViewFlowLayout&, int) final {
        return pickerSpacing().lineSpacing;
    }
    std::optional<CGFloat> minimumInteritemSpacingForSectionAt(UICollectionView&, UICollectionViewFlowLayout&,
                                                               int) final {
        return pickerSpacing().interitemSpacing;
    }

private:
    virtual CGSize itemSize(const IndexPath& indexPath) = 0;
    virtual PickerSpacing pickerSpacing() const = 0;
};
