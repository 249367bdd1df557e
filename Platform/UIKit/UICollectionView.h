/*
 * Declares a scroll view that shows a data source's items as cells placed by a flow layout. The
 * data source supplies counts and cells, and the delegate may override sizes, insets and spacings.
 * The layout asks both through the view when it computes frames. Cells are held either by index
 * path while visible or by reuse identifier while idle.
 */
#pragma once
// A scrolling grid of reusable cells. Only the cells whose frames meet the visible
// bounds exist; a cell that scrolls out goes back to the reuse pool of its identifier.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UIKit/IndexPath.h"
#include "Platform/UIKit/UICollectionViewCell.h"
#include "Platform/UIKit/UICollectionViewFlowLayout.h"
#include "Platform/UIKit/UIScrollView.h"

class UICollectionView;
class UINib;

// A data source must supply item counts and cells, while the section count falls back to one. Each
// question passes the collection view, so one object can serve several views and tell them apart.
class UICollectionViewDataSource {
public:
    virtual ~UICollectionViewDataSource() = default;
    virtual int numberOfSections(UICollectionView& /*collectionView*/) { return 1; }
    virtual int numberOfItemsInSection(UICollectionView& collectionView, int section) = 0;
    virtual std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& collectionView,
                                                                const IndexPath& indexPath) = 0;
};

// The delegate, with the flow layout's optional questions.
class UICollectionViewDelegate : public UIScrollViewDelegate {
public:
    // The defaults allow selection and ignore the notifications, so a delegate overrides just what
    // it needs.
    virtual bool shouldSelectItemAt(UICollectionView& /*collectionView*/, const IndexPath& /*indexPath*/) { return true; }
    virtual void didSelectItemAt(UICollectionView& /*collectionView*/, const IndexPath& /*indexPath*/) {}
    virtual void didDeselectItemAt(UICollectionView& /*collectionView*/, const IndexPath& /*indexPath*/) {}
    virtual void willDisplay(UICollectionView& /*collectionView*/, UICollectionViewCell& /*cell*/,
                             const IndexPath& /*indexPath*/) {}
    virtual void didEndDisplaying(UICollectionView& /*collectionView*/, UICollectionViewCell& /*cell*/,
                                  const IndexPath& /*indexPath*/) {}

    // The flow layout asks this for each item on every prepare, so an override should be cheap. An
    // empty answer makes it use its own itemSize.
    virtual std::optional<CGSize> sizeForItemAt(UICollectionView& /*collectionView*/,
                                                UICollectionViewFlowLayout& /*layout*/, const IndexPath& /*indexPath*/) {
        return std::nullopt;
    }
    // An answer replaces the layout's sectionInset as a whole; sides are not merged, so an
    // override must fill in all four.
    virtual std::optional<UIEdgeInsets> insetForSectionAt(UICollectionView& /*collectionView*/,
                                                          UICollectionViewFlowLayout& /*layout*/, int /*section*/) {
        return std::nullopt;
    }
    // The gap between one line and the next, measured along the scrolling axis. It is not added
    // before the first line or after the last.
    virtual std::optional<CGFloat> minimumLineSpacingForSectionAt(UICollectionView& /*collectionView*/,
                                                                  UICollectionViewFlowLayout& /*layout*/, int /*section*/) {
        return std::nullopt;
    }
    // The gap between neighbours in one line, across the scrolling axis. The layout uses it as
    // given and does not stretch it to fill a line.
    virtual std::optional<CGFloat> minimumInteritemSpacingForSectionAt(UICollectionView& /*collectionView*/,
                                                                       UICollectionViewFlowLayout& /*layout*/,
                                                                       int /*section*/) {
        return std::nullopt;
    }
};
using UICollectionViewDelegateFlowLayout = UICollectionViewDelegate;

// Each position is its own bit, so a vertical and a horizontal one can be combined: Top | Left is
// 1 | 8 = 9. The combination is a plain integer, which is why the scrolling methods take unsigned.
enum UICollectionViewScrollPosition : unsigned {
    UICollectionViewScrollPositionNone = 0,
    UICollectionViewScrollPositionTop = 1u << 0,
    UICollectionViewScrollPositionCenteredVertically = 1u << 1,
    UICollectionViewScrollPositionBottom = 1u << 2,
    UICollectionViewScrollPositionLeft = 1u << 3,
    UICollectionViewScrollPositionCenteredHorizontally = 1u << 4,
    UICollectionViewScrollPositionRight = 1u << 5,
};

class UICollectionView : public UIScrollView {
public:
    UICollectionView(const CGRect& frame, std::shared_ptr<UICollectionViewFlowLayout> layout);

    const std::shared_ptr<UICollectionViewFlowLayout>& collectionViewLayout() const { return layout_; }
    // Held weakly: the view does not keep its data source alive, so some other owner must.
    std::weak_ptr<UICollectionViewDataSource> dataSource;
    // Also weak. Assigning this field changes this pointer alone; use setDelegate to keep the
    // scroll view's delegate in step.
    std::weak_ptr<UICollectionViewDelegate> delegate;
    // Sets the delegate and the scroll view's delegate together.
    void setDelegate(const std::shared_ptr<UICollectionViewDelegate>& newDelegate);

    using CellFactory = std::function<std::shared_ptr<UICollectionViewCell>()>;
    // The factory is a std::function, so anything it captures by value lives as long as the stored
    // copy does. Capturing the collection view by shared pointer would make an ownership cycle.
    void registerClass(CellFactory factory, const std::string& reuseIdentifier);
    // The nib's first top-level view must be a cell.
    void registerNib(const std::shared_ptr<UINib>& nib, const std::string& reuseIdentifier);
    // A reused cell (after prepareForReuse) or a new one; an unregistered identifier stops the program.
    std::shared_ptr<UICollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier,
                                                              const IndexPath& indexPath);

    void reloadData();
    int numberOfSections();
    int numberOfItems(int section);
    // Visible cells only; null for an item that is not on screen.
    std::shared_ptr<UICollectionViewCell> cellForItem(const IndexPath& indexPath) const;
    std::vector<std::shared_ptr<UICollectionViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    std::optional<IndexPath> indexPathForItem(const CGPoint& point);
    std::optional<CGRect> layoutFrameForItem(const IndexPath& indexPath);

    bool allowsSelection = true;
    bool allowsMultipleSelection = false;
    // Returns a copy, so a caller can select or deselect items while looping over the result.
    std::vector<IndexPath> indexPathsForSelectedItems() const { return selected_; }
    // scrollPosition takes UICollectionViewScrollPosition bits, and None is zero.
    void selectItem(const std::optional<IndexPath>& indexPath, bool animated, unsigned scrollPosition);
    void deselectItem(const IndexPath& indexPath, bool animated);
    void scrollToItem(const IndexPath& indexPath, unsigned scrollPosition, bool animated);

    void setBounds(const CGRect& bounds) override;
    void layoutSubviews() override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;

private:
    void prepareLayout();
    void updateVisibleCells();
    void recycle(const IndexPath& indexPath, const std::shared_ptr<UICollectionViewCell>& cell);
    bool isSelected(const IndexPath& indexPath) const;

    std::shared_ptr<UICollectionViewFlowLayout> layout_;
    std::map<std::string, CellFactory> factories_;
    // Idle cells by reuse identifier. Each identifier has a list because several cells of one kind
    // can be waiting at once.
    std::map<std::string, std::vector<std::shared_ptr<UICollectionViewCell>>> pool_;
    // Keyed by index path, so an item has at most one cell here and iteration runs in index path
    // order.
    std::map<IndexPath, std::shared_ptr<UICollectionViewCell>> visible_;
    // A vector keeps the order of insertion but does not reject duplicates by itself, so code that
    // adds a path has to see to that.
    std::vector<IndexPath> selected_;
    // Starts false because a new view has no computed frames yet.
    bool layoutValid_ = false;
    bool updating_ = false;
};
