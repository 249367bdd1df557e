#pragma once
// Lays items out in lines: rows that wrap downwards when scrolling vertically, columns
// that wrap rightwards when scrolling horizontally. Sizes, insets and spacings come from
// the delegate when it gives them, else from these properties.

#include <vector>

#include "Platform/UIKit/IndexPath.h"
#include "Platform/UIKit/UIGeometry.h"

class UICollectionView;

enum class UICollectionViewScrollDirection { vertical, horizontal };

class UICollectionViewFlowLayout {
public:
    UICollectionViewScrollDirection scrollDirection = UICollectionViewScrollDirection::vertical;
    CGSize itemSize{50, 50};
    CGFloat minimumLineSpacing = 10;
    CGFloat minimumInteritemSpacing = 10;
    UIEdgeInsets sectionInset;

    struct Attributes {
        IndexPath indexPath;
        CGRect frame;
    };
    // Computes every item's frame for the collection view's current data.
    void prepare(UICollectionView& collectionView);
    const std::vector<Attributes>& attributes() const { return attributes_; }
    CGSize collectionViewContentSize() const { return contentSize_; }
    const Attributes* attributesForItem(const IndexPath& indexPath) const;

private:
    std::vector<Attributes> attributes_;
    CGSize contentSize_;
};
