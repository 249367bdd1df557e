/*
 * Computes item frames by walking sections and items in order with two cursors, one along the
 * scrolling axis and one across it, so a single loop serves both directions. prepare rebuilds the
 * frames and the content size from scratch, and attributesForItem searches what the last prepare
 * stored. Run prepare again after data, bounds or insets change.
 */
#include "Platform/UIKit/UICollectionViewFlowLayout.h"

#include <algorithm>

#include "Platform/UIKit/UICollectionView.h"

void UICollectionViewFlowLayout::prepare(UICollectionView& view) {
    attributes_.clear();
    auto delegate = view.delegate.lock();
    bool vertical = scrollDirection == UICollectionViewScrollDirection::vertical;
    CGSize bounds = view.bounds().size;
    UIEdgeInsets content = view.contentInset();
    // Lines run across the scrolling axis; `along` advances from line to line.
    CGFloat extent = vertical ? bounds.width - content.left - content.right : bounds.height - content.top - content.bottom;
    CGFloat along = 0;
    CGFloat breadth = 0;
    for (int section = 0; section < view.numberOfSections(); ++section) {
        UIEdgeInsets inset = sectionInset;
        CGFloat lineSpacing = minimumLineSpacing, itemSpacing = minimumInteritemSpacing;
        if (delegate) {
            inset = delegate->insetForSectionAt(view, *this, section).value_or(inset);
            lineSpacing = delegate->minimumLineSpacingForSectionAt(view, *this, section).value_or(lineSpacing);
            itemSpacing = delegate->minimumInteritemSpacingForSectionAt(view, *this, section).value_or(itemSpacing);
        }
        CGFloat leadAlong = vertical ? inset.top : inset.left, trailAlong = vertical ? inset.bottom : inset.right;
        CGFloat leadAcross = vertical ? inset.left : inset.top, trailAcross = vertical ? inset.right : inset.bottom;
        along += leadAlong;
        CGFloat across = leadAcross, lineDepth = 0;
        int count = view.numberOfItems(section);
        for (int item = 0; item < count; ++item) {
            IndexPath path(item, section);
            CGSize size = delegate ? delegate->sizeForItemAt(view, *this, path).value_or(itemSize) : itemSize;
            CGFloat sizeAcross = vertical ? size.width : size.height;
            CGFloat sizeAlong = vertical ? size.height : size.width;
            // Wraps when the item would pass the trailing inset. With extent 320, no insets, width
            // 100 and spacing 10, items start at 0, 110 and 220; the third ends exactly at 320 and
            // fits, the fourth wraps. The first test keeps an item wider than the line from
            // leaving an empty line before it.
            if (across > leadAcross && across + sizeAcross > extent - trailAcross) {
                along += lineDepth + lineSpacing;
                across = leadAcross;
                lineDepth = 0;
            }
            CGRect frame = vertical ? CGRect{across, along, size.width, size.height}
                                    : CGRect{along, across, size.width, size.height};
            attributes_.push_back({path, frame});
            // Remembers the farthest edge reached, so an oversized item widens the content size.
            breadth = std::max(breadth, across + sizeAcross + trailAcross);
            across += sizeAcross + itemSpacing;
            lineDepth = std::max(lineDepth, sizeAlong);
        }
        // Closes the last line without line spacing. An empty section has a depth of zero and adds
        // just its insets.
        along += lineDepth + trailAlong;
    }
    breadth = std::max(breadth, extent);
    contentSize_ = vertical ? CGSize{breadth, along} : CGSize{along, breadth};
}

// Linear search; null when the path has no frame. The pointer refers into attributes_, so the next
// prepare invalidates it.
const UICollectionViewFlowLayout::Attributes* UICollectionViewFlowLayout::attributesForItem(const IndexPath& path) const {
    auto it = std::find_if(attributes_.begin(), attributes_.end(), [&](auto& a) { return a.indexPath == path; });
    return it == attributes_.end() ? nullptr : &*it;
}
