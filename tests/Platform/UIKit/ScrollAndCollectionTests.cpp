// Zooming scroll views and collection views with reuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/UIKit/UICollectionView.h"
#include "Platform/UIKit/UIScrollView.h"
#include "tests/Support/TouchSynthesis.h"

namespace {

class ZoomDelegate : public UIScrollViewDelegate {
public:
    std::shared_ptr<UIView> content;
    std::vector<std::string> calls;
    std::shared_ptr<UIView> viewForZooming(UIScrollView&) override { return content; }
    void scrollViewWillBeginZooming(UIScrollView&, UIView*) override { calls.push_back("willBegin"); }
    void scrollViewDidZoom(UIScrollView&) override {
        if (calls.empty() || calls.back() != "didZoom") calls.push_back("didZoom");
    }
    void scrollViewDidEndZooming(UIScrollView&, UIView*, CGFloat) override { calls.push_back("didEnd"); }
    void scrollViewDidScroll(UIScrollView&) override { ++scrolls; }
    void scrollViewDidEndDragging(UIScrollView&, bool decelerate) override {
        ends.push_back(decelerate ? "drag+decelerate" : "drag");
    }
    void scrollViewDidEndDecelerating(UIScrollView&) override { ends.push_back("decelerated"); }
    int scrolls = 0;
    std::vector<std::string> ends;
};

class Cell : public UICollectionViewCell {
public:
    using UICollectionViewCell::UICollectionViewCell;
    int reuses = 0;
    void prepareForReuse() override { ++reuses; }
};

class Source : public UICollectionViewDataSource, public UICollectionViewDelegate {
public:
    int count = 20;
    int made = 0;
    std::vector<int> displayed;
    std::vector<int> selected;
    int numberOfItemsInSection(UICollectionView&, int) override { return count; }
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& view, const IndexPath& path) override {
        auto cell = view.dequeueReusableCell("Cell", path);
        cell->tag = path.item;
        return cell;
    }
    std::optional<CGSize> sizeForItemAt(UICollectionView&, UICollectionViewFlowLayout&, const IndexPath&) override {
        return CGSize{80, 80};
    }
    std::optional<CGFloat> minimumLineSpacingForSectionAt(UICollectionView&, UICollectionViewFlowLayout&, int) override {
        return 20;
    }
    std::optional<UIEdgeInsets> insetForSectionAt(UICollectionView&, UICollectionViewFlowLayout&, int) override {
        return UIEdgeInsets{0, 10, 0, 10};
    }
    void willDisplay(UICollectionView&, UICollectionViewCell&, const IndexPath& path) override { displayed.push_back(path.item); }
    void didSelectItemAt(UICollectionView&, const IndexPath& path) override { selected.push_back(path.item); }
};

class ScrollTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().useManualClock(true);
        root = std::make_shared<UIView>(CGRect{0, 0, 200, 200});
    }
    // A 200-point scroll view on the root that zooms a 200-point content view up to maxZoom.
    std::shared_ptr<UIScrollView> zoomingScrollView(const std::shared_ptr<ZoomDelegate>& delegate, CGFloat maxZoom) {
        auto scroll = std::make_shared<UIScrollView>(CGRect{0, 0, 200, 200});
        delegate->content = std::make_shared<UIView>(CGRect{0, 0, 200, 200});
        scroll->addSubview(delegate->content);
        scroll->setDelegate(delegate);
        scroll->maximumZoomScale = maxZoom;
        root->addSubview(scroll);
        return scroll;
    }
    // A 200-by-100 horizontal collection on the root, fed and watched by the source, laid out.
    std::shared_ptr<UICollectionView> horizontalCollection(const std::shared_ptr<Source>& source) {
        auto layout = std::make_shared<UICollectionViewFlowLayout>();
        layout->scrollDirection = UICollectionViewScrollDirection::horizontal;
        auto collection = std::make_shared<UICollectionView>(CGRect{0, 0, 200, 100}, layout);
        collection->registerClass([] { return std::make_shared<Cell>(); }, "Cell");
        collection->dataSource = source;
        collection->setDelegate(source);
        root->addSubview(collection);
        collection->layoutIfNeeded();
        return collection;
    }
    std::shared_ptr<UIView> root;
};

}  // namespace

TEST_F(ScrollTest, ZoomScaleStaysWithinLimitsAndTellsTheDelegate) {
    auto delegate = std::make_shared<ZoomDelegate>();
    auto scroll = zoomingScrollView(delegate, 3);
    scroll->minimumZoomScale = 0.5;

    scroll->setZoomScale(10);
    EXPECT_EQ(scroll->zoomScale(), 3);
    EXPECT_EQ(scroll->contentSize(), (CGSize{600, 600}));
    EXPECT_EQ(delegate->content->frame().origin, (CGPoint{0, 0}));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"didZoom"}));
    scroll->setZoomScale(0.1, true);  // animated: told like a gesture, ending on the clock
    EXPECT_EQ(scroll->zoomScale(), 0.5);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"didZoom", "willBegin", "didZoom"}));
    RunLoop::main().advance(0.4);
    EXPECT_EQ(delegate->calls.back(), "didEnd");

    scroll->zoomTo({50, 50, 100, 100}, false);  // that square fills the bounds
    EXPECT_EQ(scroll->zoomScale(), 2);
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{100, 100}));

    // A pinch spreading the fingers from 50 to 200 points zooms 4x, stopped at 3.
    scroll->setZoomScale(1);
    delegate->calls.clear();
    TouchSynthesis(root).pinchAndRotate({100, 100}, 50, 200, 0, 0);
    EXPECT_EQ(scroll->zoomScale(), 3);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willBegin", "didZoom", "didEnd"}));
    // Zoomed about the centre of the fingers: the content point under it stays put.
    EXPECT_NEAR(scroll->contentOffset().x, 200, 1);
    EXPECT_NEAR(scroll->contentOffset().y, 200, 1);
}

TEST_F(ScrollTest, APinchFollowsTheFingersMidpointWhileItZooms) {
    auto delegate = std::make_shared<ZoomDelegate>();
    auto scroll = zoomingScrollView(delegate, 4);
    scroll->setScrollEnabled(false);  // one finger does something else; two still move the content

    struct Case {
        CGFloat spreadTo;  // distance between the fingers at the end (they start 40 apart)
        CGPoint move;      // of the midpoint
        CGPoint offset;    // expected content offset at the end
    };
    // Same spread: a pure pan by the fingers' movement; a spread: the content point under the
    // first midpoint ends under the last one; past the edge: the offset stops at the content.
    for (const Case& c : {Case{40, {-30, -20}, {130, 120}}, Case{80, {10, 0}, {290, 300}},
                          Case{40, {150, 150}, {0, 0}}}) {
        scroll->setZoomScale(2);
        scroll->setContentOffset({100, 100});
        TouchSynthesis fingers(root);
        const CGPoint from{100, 100};
        fingers.down({{from.x - 20, from.y}, {from.x + 20, from.y}});
        fingers.move({{from.x - 22, from.y}, {from.x + 22, from.y}});  // the pinch begins here
        for (int step = 1; step <= 8; ++step) {
            const CGFloat t = step / 8.0, half = (22 + (c.spreadTo / 2 - 22) * t);
            const CGPoint mid{from.x + c.move.x * t, from.y + c.move.y * t};
            fingers.move({{mid.x - half, mid.y}, {mid.x + half, mid.y}});
        }
        fingers.up();
        EXPECT_NEAR(scroll->contentOffset().x, c.offset.x, 1) << c.spreadTo << " " << c.move.x;
        EXPECT_NEAR(scroll->contentOffset().y, c.offset.y, 1) << c.spreadTo << " " << c.move.y;
    }
}

TEST_F(ScrollTest, PanScrollsWithinTheContentUnlessDisabled) {
    auto scroll = std::make_shared<UIScrollView>(CGRect{0, 0, 200, 200});
    auto delegate = std::make_shared<ZoomDelegate>();
    scroll->setDelegate(delegate);
    scroll->setContentSize({200, 500});
    root->addSubview(scroll);
    TouchSynthesis fingers(root);
    fingers.drag({100, 150}, {100, 50}, 8, 0.2);
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 100}));
    EXPECT_GT(delegate->scrolls, 0);
    EXPECT_EQ(delegate->ends, (std::vector<std::string>{"drag"}));
    fingers.drag({100, 50}, {100, 190}, 8, 0.2);  // past the top: stops at 0
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 0}));

    // A quick flick coasts on, within the content, and then reports the end of deceleration.
    delegate->ends.clear();
    fingers.drag({100, 150}, {100, 100}, 2);
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 300}));
    EXPECT_TRUE(scroll->isDecelerating());
    EXPECT_EQ(delegate->ends, (std::vector<std::string>{"drag+decelerate"}));
    RunLoop::main().advance(0.5);
    EXPECT_EQ(delegate->ends, (std::vector<std::string>{"drag+decelerate", "decelerated"}));

    scroll->setContentOffset({0, 0});
    scroll->setScrollEnabled(false);
    fingers.drag({100, 150}, {100, 50});
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 0}));
}

TEST_F(ScrollTest, PagingSettlesOnWholePages) {
    auto scroll = std::make_shared<UIScrollView>(CGRect{0, 0, 200, 200});
    auto delegate = std::make_shared<ZoomDelegate>();
    scroll->setDelegate(delegate);
    scroll->setContentSize({800, 200});
    scroll->isPagingEnabled = true;
    root->addSubview(scroll);
    TouchSynthesis fingers(root);
    fingers.drag({150, 100}, {90, 100}, 4, 0.2);  // a slow 60-point drag falls back
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 0}));
    fingers.drag({150, 100}, {90, 100}, 2);  // the same distance flicked turns the page
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{200, 0}));
    RunLoop::main().advance(0.5);
    EXPECT_EQ(delegate->ends.back(), "decelerated");
    fingers.drag({50, 100}, {190, 100}, 4, 0.2);  // 140 points back: nearest page is 0
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 0}));
}

TEST_F(ScrollTest, CollectionViewShowsOnlyVisibleCellsAndReusesThem) {
    auto source = std::make_shared<Source>();
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    auto collection = std::make_shared<UICollectionView>(CGRect{0, 0, 200, 200}, layout);
    collection->registerClass([&] { ++source->made; return std::make_shared<Cell>(); }, "Cell");
    collection->dataSource = source;
    collection->setDelegate(source);
    root->addSubview(collection);
    collection->layoutIfNeeded();

    // Two 80-point cells per row (10 + 80 + 10 + 80 <= 190), rows every 100 points.
    EXPECT_EQ(collection->contentSize().height, 10 * 80 + 9 * 20);
    EXPECT_EQ(collection->visibleCells().size(), 4u);
    ASSERT_TRUE(collection->cellForItem({3, 0}));
    EXPECT_EQ(collection->cellForItem({3, 0})->frame(), (CGRect{100, 100, 80, 80}));
    EXPECT_EQ(collection->cellForItem({4, 0}), nullptr);

    collection->setContentOffset({0, 500});
    EXPECT_EQ(collection->cellForItem({0, 0}), nullptr);
    ASSERT_TRUE(collection->cellForItem({10, 0}));
    EXPECT_LE(source->made, 8);  // scrolled-out cells came back for the new rows
    auto reused = std::dynamic_pointer_cast<Cell>(collection->cellForItem({10, 0}));
    EXPECT_EQ(reused->reuses + std::dynamic_pointer_cast<Cell>(collection->cellForItem({11, 0}))->reuses, 2);

    source->count = 1;
    collection->reloadData();
    collection->layoutIfNeeded();
    EXPECT_EQ(collection->visibleCells().size(), 0u);  // the only item is scrolled away
    collection->scrollToItem({0, 0}, UICollectionViewScrollPositionTop, false);
    EXPECT_EQ(collection->visibleCells().size(), 1u);
}

TEST_F(ScrollTest, TapSelectsButADragDoesNotAndScrollToItemCentres) {
    auto source = std::make_shared<Source>();
    auto collection = horizontalCollection(source);

    EXPECT_EQ(collection->contentSize().width, 10 + 20 * 80 + 19 * 20 + 10);
    TouchSynthesis fingers(root);
    fingers.tap({150, 50});
    EXPECT_EQ(source->selected, (std::vector<int>{1}));
    fingers.drag({150, 50}, {50, 50}, 8, 0.2);
    EXPECT_EQ(source->selected.size(), 1u);
    EXPECT_EQ(collection->contentOffset().x, 100);

    collection->scrollToItem({10, 0}, UICollectionViewScrollPositionCenteredHorizontally, false);
    // Item 10 spans 1010...1090; centred in a 200-point view.
    EXPECT_EQ(collection->contentOffset().x, 1050 - 100);
    EXPECT_TRUE(collection->cellForItem({10, 0}));
}

TEST_F(ScrollTest, AFingerLeavesTheContentOnWholePointsWithinItsRange) {
    auto scroll = std::make_shared<UIScrollView>(CGRect{0, 0, 200, 200});
    scroll->setContentSize({200, 300.6});  // the range ends between two points
    root->addSubview(scroll);
    TouchSynthesis fingers(root);
    fingers.drag({100, 150}, {100, 112.3}, 8, 0.2);
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 38}));
    fingers.drag({100, 190}, {100, 5}, 8, 0.2);  // far past the end: the last whole point
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 100}));
    scroll->setContentOffset({0, 20});
    fingers.drag({100, 150}, {100, 100}, 2);  // a flick coasting past the end stops there too
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 100}));
}

namespace {

// Where the content was each time the delegate heard it scrolled, and the ends of animated moves.
class OffsetWatch : public UIScrollViewDelegate {
public:
    std::vector<CGPoint> scrolled;
    int animationsEnded = 0;
    void scrollViewDidScroll(UIScrollView& view) override { scrolled.push_back(view.contentOffset()); }
    void scrollViewDidEndScrollingAnimation(UIScrollView&) override { ++animationsEnded; }
};

}  // namespace

TEST_F(ScrollTest, AnAnimatedOffsetTravelsOnTheClockAndEndsWhenItArrives) {
    auto scroll = std::make_shared<UIScrollView>(CGRect{0, 0, 200, 200});
    scroll->setContentSize({800, 200});
    auto watch = std::make_shared<OffsetWatch>();
    scroll->setDelegate(watch);
    root->addSubview(scroll);

    scroll->setContentOffset({600, 0}, true);
    RunLoop::main().advance(0.15);
    const CGPoint midway = scroll->contentOffset();
    EXPECT_GT(midway.x, 0);
    EXPECT_LT(midway.x, 600);
    ASSERT_GT(watch->scrolled.size(), 2u) << "the delegate hears of each frame";
    EXPECT_EQ(watch->scrolled.back(), midway);
    EXPECT_TRUE(std::is_sorted(watch->scrolled.begin(), watch->scrolled.end(),
                               [](const CGPoint& a, const CGPoint& b) { return a.x < b.x; }));
    EXPECT_EQ(watch->animationsEnded, 0);

    RunLoop::main().advance(0.2);
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{600, 0}));
    EXPECT_EQ(watch->scrolled.back(), (CGPoint{600, 0}));
    EXPECT_EQ(watch->animationsEnded, 1);
    RunLoop::main().advance(1);
    EXPECT_EQ(watch->animationsEnded, 1);
}

TEST_F(ScrollTest, AMoveNotAnimatedJumpsAndEndsAnAnimatedOneUntold) {
    auto scroll = std::make_shared<UIScrollView>(CGRect{0, 0, 200, 200});
    scroll->setContentSize({800, 200});
    auto watch = std::make_shared<OffsetWatch>();
    scroll->setDelegate(watch);
    root->addSubview(scroll);

    scroll->setContentOffset({400, 0}, false);
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{400, 0}));
    scroll->setContentOffset({400, 0}, true);  // already there: nothing to animate
    RunLoop::main().advance(0.5);
    EXPECT_EQ(watch->scrolled, (std::vector<CGPoint>{{400, 0}}));
    EXPECT_EQ(watch->animationsEnded, 0);

    scroll->setContentOffset({0, 0}, true);
    RunLoop::main().advance(0.1);
    scroll->setContentOffset({100, 0});
    RunLoop::main().advance(0.5);
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{100, 0}));
    EXPECT_EQ(watch->animationsEnded, 0);

    // A second animated move takes over from wherever the first one had got to.
    scroll->setContentOffset({600, 0}, true);
    RunLoop::main().advance(0.1);
    scroll->setContentOffset({200, 0}, true);
    RunLoop::main().advance(0.5);
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{200, 0}));
    EXPECT_EQ(watch->animationsEnded, 1);

    scroll->setContentOffset({600, 0}, true);
    RunLoop::main().advance(0.1);
    root.reset();
    scroll.reset();  // gone mid-way: its frames stop with it
    RunLoop::main().advance(0.5);
    EXPECT_EQ(watch->animationsEnded, 1);
}

TEST_F(ScrollTest, AnAnimatedScrollToItemShowsTheCellsItPasses) {
    auto source = std::make_shared<Source>();
    auto collection = horizontalCollection(source);

    collection->scrollToItem({10, 0}, UICollectionViewScrollPositionCenteredHorizontally, true);
    RunLoop::main().advance(0.15);
    const CGFloat midway = collection->contentOffset().x;
    ASSERT_GT(midway, 0);
    ASSERT_LT(midway, 950);
    // Items sit every 100 points from 10: the one under the middle of the view is on screen.
    const int passing = static_cast<int>((midway + 100 - 10) / 100);
    EXPECT_TRUE(collection->cellForItem({passing, 0}));
    RunLoop::main().advance(0.2);
    EXPECT_EQ(collection->contentOffset().x, 950);
    EXPECT_TRUE(collection->cellForItem({10, 0}));
}
