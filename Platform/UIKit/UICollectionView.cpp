/*
 * Shows a data source's items, keeping cells only for those whose layout frames meet the visible
 * bounds. A prepared layout serves until a reload, a change of size or a new delegate makes it
 * stale. Each pass over the visible cells first moves those out of view into pools by reuse
 * identifier, then asks the data source for the ones that came into view, which it can dequeue
 * from the same pools. The selection is kept by index path, apart from the cells, so it outlives
 * their recycling.
 */
#include "Platform/UIKit/UICollectionView.h"

#include <algorithm>

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UINib.h"
#include "Platform/UIKit/UITouch.h"

UICollectionView::UICollectionView(const CGRect& frame, std::shared_ptr<UICollectionViewFlowLayout> layout)
    : UIScrollView(frame), layout_(layout ? std::move(layout) : std::make_shared<UICollectionViewFlowLayout>()) {}

void UICollectionView::setDelegate(const std::shared_ptr<UICollectionViewDelegate>& newDelegate) {
    // One object serves as both item delegate and scroll delegate. The layout is marked stale so
    // that one depending on the delegate is prepared again.
    delegate = newDelegate;
    scrollDelegate = newDelegate;
    layoutValid_ = false;
    setNeedsLayout();
}

void UICollectionView::registerClass(CellFactory factory, const std::string& reuseIdentifier) {
    // A later registration replaces the earlier one, but cells already pooled under the identifier
    // are still handed out first.
    factories_[reuseIdentifier] = std::move(factory);
}

void UICollectionView::registerNib(const std::shared_ptr<UINib>& nib, const std::string& reuseIdentifier) {
    if (!nib) fatalError("registerNib: no nib for '" + reuseIdentifier + "'");
    // The closure keeps the nib alive and instantiates it for each new cell. The first top-level
    // view must be the cell, and a nib without one stops the program only when a cell is first
    // made.
    factories_[reuseIdentifier] = [nib] {
        auto views = nib->instantiate(nullptr);
        auto cell = views.empty() ? nullptr : std::dynamic_pointer_cast<UICollectionViewCell>(views.front());
        if (!cell) fatalError("Nib '" + nib->name() + "' holds no collection-view cell");
        return cell;
    };
}

std::shared_ptr<UICollectionViewCell> UICollectionView::dequeueReusableCell(const std::string& reuseIdentifier,
                                                                            const IndexPath& /*indexPath*/) {
    auto& pool = pool_[reuseIdentifier];
    if (!pool.empty()) {
        auto cell = pool.back();
        pool.pop_back();
        // Only a cell from the pool is reset; one fresh from the factory is not.
        cell->prepareForReuse();
        return cell;
    }
    auto factory = factories_.find(reuseIdentifier);
    if (factory == factories_.end()) {
        fatalError("could not dequeue a cell with identifier " + reuseIdentifier +
                   " - must register a nib or a class for the identifier");
    }
    auto cell = factory->second();
    if (!cell) fatalError("The cell factory for '" + reuseIdentifier + "' made no cell");
    // recycle reads this identifier to choose the pool the cell goes back to.
    cell->setReuseIdentifier(reuseIdentifier);
    return cell;
}

int UICollectionView::numberOfSections() {
    auto source = dataSource.lock();
    // No data source, or a negative count, gives zero sections.
    return source ? std::max(0, source->numberOfSections(*this)) : 0;
}

int UICollectionView::numberOfItems(int section) {
    auto source = dataSource.lock();
    return source ? std::max(0, source->numberOfItemsInSection(*this, section)) : 0;
}

void UICollectionView::reloadData() {
    // Every visible cell is asked for again.
    auto old = visible_;
    // Walks a copy, because recycle erases from visible_.
    for (auto& [path, cell] : old) recycle(path, cell);
    // Cleared without telling the delegate.
    selected_.clear();
    layoutValid_ = false;
    setNeedsLayout();
}

// The arguments must not refer into visible_, since its entry is erased before they are last used;
// callers pass references into a copy.
void UICollectionView::recycle(const IndexPath& path, const std::shared_ptr<UICollectionViewCell>& cell) {
    visible_.erase(path);
    cell->removeFromSuperview();
    if (auto d = delegate.lock()) d->didEndDisplaying(*this, *cell, path);
    pool_[cell->reuseIdentifier()].push_back(cell);
}

void UICollectionView::prepareLayout() {
    layout_->prepare(*this);
    setContentSize(layout_->collectionViewContentSize());
    layoutValid_ = true;
}

void UICollectionView::setBounds(const CGRect& newBounds) {
    bool resized = newBounds.size != bounds().size;
    UIScrollView::setBounds(newBounds);
    // A change of size makes the layout stale, and the cells wait until it is prepared again. A
    // change of origin alone, as in scrolling, keeps the layout and updates the cells at once.
    if (resized) layoutValid_ = false;
    if (layoutValid_) updateVisibleCells();
}

void UICollectionView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    if (!layoutValid_) prepareLayout();
    updateVisibleCells();
}

void UICollectionView::updateVisibleCells() {
    if (updating_) return;  // a data-source call may scroll
    updating_ = true;
    CGRect visible = bounds();
    auto source = dataSource.lock();
    auto old = visible_;
    // Recycling comes before adding, so cells that just left can be reused in the same pass. With
    // bounds from 100 to 400, an item from 50 to 90 is recycled and one from 380 to 420 stays. An
    // item the layout no longer knows goes too.
    for (auto& [path, cell] : old) {
        auto attributes = layout_->attributesForItem(path);
        if (!attributes || !attributes->frame.intersects(visible)) recycle(path, cell);
    }
    for (auto& attributes : layout_->attributes()) {
        // Without a data source, cells can still leave but none are added.
        if (!source || visible_.count(attributes.indexPath) || !attributes.frame.intersects(visible)) continue;
        auto cell = source->cellForItemAt(*this, attributes.indexPath);
        if (!cell) fatalError("cellForItemAt returned no cell");
        cell->setFrame(attributes.frame);
        // A pooled cell may still carry the look of its former item, so the selection is applied
        // from selected_.
        cell->setSelected(isSelected(attributes.indexPath));
        // Recorded before willDisplay, so cellForItem already finds the cell from inside that
        // call.
        visible_[attributes.indexPath] = cell;
        if (auto d = delegate.lock()) d->willDisplay(*this, *cell, attributes.indexPath);
        // Index 0 puts the cell beneath the subviews already there.
        insertSubview(cell, 0);
        cell->layoutIfNeeded();
    }
    updating_ = false;
}

std::shared_ptr<UICollectionViewCell> UICollectionView::cellForItem(const IndexPath& indexPath) const {
    auto it = visible_.find(indexPath);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<UICollectionViewCell>> UICollectionView::visibleCells() const {
    std::vector<std::shared_ptr<UICollectionViewCell>> cells;
    for (auto& [path, cell] : visible_) cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> UICollectionView::indexPathsForVisibleItems() const {
    std::vector<IndexPath> paths;
    for (auto& [path, cell] : visible_) paths.push_back(path);
    return paths;
}

// Searches the layout's frames rather than the cells, so it also finds an item that is out of
// view. The point is in the view's own coordinates.
std::optional<IndexPath> UICollectionView::indexPathForItem(const CGPoint& point) {
    if (!layoutValid_) prepareLayout();
    for (auto& attributes : layout_->attributes()) {
        if (attributes.frame.contains(point)) return attributes.indexPath;
    }
    return std::nullopt;
}

std::optional<CGRect> UICollectionView::layoutFrameForItem(const IndexPath& indexPath) {
    // Prepared on demand, so frames asked for straight after reloadData are the new ones.
    if (!layoutValid_) prepareLayout();
    auto attributes = layout_->attributesForItem(indexPath);
    return attributes ? std::optional<CGRect>(attributes->frame) : std::nullopt;
}

bool UICollectionView::isSelected(const IndexPath& indexPath) const {
    return std::find(selected_.begin(), selected_.end(), indexPath) != selected_.end();
}

// Never tells the delegate; touchesEnded does that for taps. Without multiple selection, a null
// path clears the selection; with it, a null path changes nothing.
void UICollectionView::selectItem(const std::optional<IndexPath>& indexPath, bool animated, unsigned scrollPosition) {
    if (!allowsMultipleSelection) {
        // A copy, because deselectItem erases from selected_ while the loop runs.
        auto old = selected_;
        for (auto& path : old) deselectItem(path, false);
    }
    if (!indexPath) return;
    if (!isSelected(*indexPath)) selected_.push_back(*indexPath);
    if (auto cell = cellForItem(*indexPath)) cell->setSelected(true);
    if (scrollPosition != UICollectionViewScrollPositionNone) scrollToItem(*indexPath, scrollPosition, animated);
}

void UICollectionView::deselectItem(const IndexPath& indexPath, bool /*animated*/) {
    selected_.erase(std::remove(selected_.begin(), selected_.end(), indexPath), selected_.end());
    if (auto cell = cellForItem(indexPath)) cell->setSelected(false);
}

void UICollectionView::scrollToItem(const IndexPath& indexPath, unsigned position, bool animated) {
    auto frame = layoutFrameForItem(indexPath);
    if (!frame) return;
    CGSize b = bounds().size;
    CGPoint offset = contentOffset();
    // An axis with no position bit keeps its offset, and of several bits for one axis the last
    // tested wins. For an item from 500 to 600 in a view 300 high, centred gives 550 - 150 = 400,
    // top gives 500 and bottom gives 600 - 300 = 300.
    if (position & UICollectionViewScrollPositionCenteredHorizontally) offset.x = frame->midX() - b.width / 2;
    if (position & UICollectionViewScrollPositionLeft) offset.x = frame->minX();
    if (position & UICollectionViewScrollPositionRight) offset.x = frame->maxX() - b.width;
    if (position & UICollectionViewScrollPositionCenteredVertically) offset.y = frame->midY() - b.height / 2;
    if (position & UICollectionViewScrollPositionTop) offset.y = frame->minY();
    if (position & UICollectionViewScrollPositionBottom) offset.y = frame->maxY() - b.height;
    CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    // Held within the scroll limits: a wanted offset of 500 with a maximum of 450 stops at 450, so
    // the item may not reach the asked position.
    setContentOffset({std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y)}, animated);
}

// A touch that lifts on an item (and was not taken by the scroll gesture) selects it.
void UICollectionView::touchesEnded(const UITouchSet& touches, const UIEvent* event) {
    if (!allowsSelection || touches.empty()) return UIScrollView::touchesEnded(touches, event);
    auto path = indexPathForItem(touches.front()->location(this));
    if (!path) return;
    auto d = delegate.lock();
    // With multiple selection a second tap deselects, and shouldSelectItemAt is not asked.
    if (allowsMultipleSelection && isSelected(*path)) {
        deselectItem(*path, false);
        if (d) d->didDeselectItemAt(*this, *path);
        return;
    }
    // Asked before anything changes, so a refusal leaves the earlier selection in place.
    if (d && !d->shouldSelectItemAt(*this, *path)) return;
    // Saved because selectItem clears the old selection silently, and the delegate must still hear
    // what was lost.
    auto previous = selected_;
    selectItem(path, false, UICollectionViewScrollPositionNone);
    // With item 3 selected, a tap on item 5 reports 3 deselected, then 5 selected. With multiple
    // selection the old items are still selected, so none is reported; tapping the one selected
    // item again reports only its selection.
    for (auto& old : previous) if (old != *path && !isSelected(old) && d) d->didDeselectItemAt(*this, old);
    if (d) d->didSelectItemAt(*this, *path);
}
