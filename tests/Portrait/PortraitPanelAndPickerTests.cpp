// The canvas panel's fit and insets, the gradient picker's set-up report and taps, and the frame
// picker's cells and spacing.
#include "Platform/QuartzCore/CAGradientLayer.h"
#include "Platform/UIKit/UIImageView.h"
#include "Src/Portrait/PortraitAssetCollectionView.h"
#include "Src/Portrait/PortraitAssetModel.h"
#include "Src/Portrait/PortraitCanvasPanelView.h"
#include "Src/Portrait/PortraitColorCollectionView.h"
#include "Src/Portrait/PortraitColorModel.h"
#include "Src/Portrait/PortraitEditingView.h"
#include "Src/Services/AnalyticConfig.h"
#include "Src/Services/DataManager.h"
#include "Src/Services/PortraitMetaDataModel.h"
#include "Src/Shell/NoneCollectionViewCell.h"
#include "tests/Portrait/PortraitTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

UIImageRef photo(int width, int height) {
    return paintedPicture(width, height, [](int, int) -> std::array<std::uint8_t, 4> { return {90, 120, 150, 255}; });
}

// The picture is set before the layout, because set-up does not happen without one.
std::shared_ptr<PortraitCanvasPanelView> laidOutPanel(CGSize size, const UIImageRef& picture) {
    auto panel = std::make_shared<PortraitCanvasPanelView>(CGRect{{0, 0}, size});
    panel->currentImage = picture;
    panel->setNeedsLayout();
    panel->layoutIfNeeded();
    return panel;
}

TEST(PortraitCanvasPanelTest, FitsTheSquareAndCentresItWithInsets) {
    struct Case {
        CGSize panel;
        CGFloat scale;
        UIEdgeInsets insets;
    };
    // The smaller side decides the fit: min(390, 520) / 1000 = 0.39, which leaves (520 - 390) / 2
    // = 65 above and below. For 700 by 500 the scale is 0.5, with (700 - 500) / 2 = 100 left and
    // right.
    for (const Case& c : {Case{{390, 520}, 0.39, {65, 0, 65, 0}}, Case{{700, 500}, 0.5, {0, 100, 0, 100}}}) {
        auto panel = laidOutPanel(c.panel, photo(20, 30));
        ASSERT_TRUE(panel->isInitialized);
        EXPECT_NEAR(panel->scrollView->zoomScale(), c.scale, 1e-9);
        // Equal limits hold the zoom at the fitted scale.
        EXPECT_EQ(panel->scrollView->minimumZoomScale, panel->scrollView->maximumZoomScale);
        const UIEdgeInsets insets = panel->scrollView->contentInset();
        EXPECT_NEAR(insets.top, c.insets.top, 1e-9);
        EXPECT_NEAR(insets.left, c.insets.left, 1e-9);
        EXPECT_NEAR(insets.bottom, c.insets.bottom, 1e-9);
        EXPECT_NEAR(insets.right, c.insets.right, 1e-9);
        // Only the zoom shrinks the square. The editing view keeps its own 1000 by 1000
        // coordinates, whatever the size of the panel.
        EXPECT_EQ(panel->editingView->bounds().size, (CGSize{1000, 1000}));
    }
}

// An empty side would fix a zero or infinite fit for good: the next layout tries again.
TEST(PortraitCanvasPanelTest, SetUpWaitsForAPhotoAndASizeOnEverySide) {
    // First the photo is there but the width is 0, then the size is right but the photo is gone,
    // so each condition is shown to hold set-up back by itself.
    auto panel = laidOutPanel({0, 520}, photo(20, 30));
    EXPECT_FALSE(panel->isInitialized);
    panel->currentImage = nullptr;
    panel->setFrame({{0, 0}, {390, 520}});
    panel->layoutIfNeeded();
    EXPECT_FALSE(panel->isInitialized);
    panel->currentImage = photo(20, 30);
    // The frame is unchanged this time, so the new layout is asked for explicitly.
    panel->setNeedsLayout();
    panel->layoutIfNeeded();
    ASSERT_TRUE(panel->isInitialized);
    EXPECT_NEAR(panel->scrollView->zoomScale(), 0.39, 1e-9);
    // Later size changes neither refit nor recentre.
    panel->setFrame({{0, 0}, {700, 500}});
    panel->layoutIfNeeded();
    // 700 by 500 would fit at 0.5, so 0.39 shows that the fit was not worked out again.
    EXPECT_NEAR(panel->scrollView->zoomScale(), 0.39, 1e-9);
}

TEST(PortraitCanvasPanelTest, AnEarlyGradientIsUsedByTheFirstComposition) {
    auto panel = std::make_shared<PortraitCanvasPanelView>(CGRect{{0, 0}, {390, 520}});
    // No editing view has been laid out yet, so the panel has to keep the gradient and hand it
    // over at set-up. laidOutPanel would be too late for this, as it lays the panel out at once.
    panel->setGradient(std::make_shared<PortraitColorModel>(5));
    panel->currentImage = photo(20, 30);
    panel->setNeedsLayout();
    panel->layoutIfNeeded();
    ASSERT_TRUE(panel->editingView);
    // The panel's layout creates the editing view, and the pictures are composed in that view's
    // own layout.
    panel->editingView->setNeedsLayout();
    panel->editingView->layoutIfNeeded();
    EXPECT_TRUE(panel->editingView->gradientViewImage);
    EXPECT_TRUE(panel->editingView->portraitBackImageView->image());
}

// Keeps the reported pointers themselves, so tests can check that two reports are the same object
// and not just equal ones.
class GradientRecorder : public PortraitColorCVDelegate {
public:
    void didSelectGradient(const std::shared_ptr<PortraitColorModel>& model) override { reports.push_back(model); }
    std::vector<std::shared_ptr<PortraitColorModel>> reports;
};

TEST(GradientPickerTest, SetUpReportsTheFirstGradientOnceAndTapsReportTheirs) {
    auto picker = std::make_shared<PortraitColorCollectionView>(CGRect{{0, 0}, {390, 30}});
    // The picker is built in code and not loaded from a nib, so the test makes this call itself.
    picker->awakeFromNib();
    auto recorder = std::make_shared<GradientRecorder>();
    picker->portraitColorCVDelegate = recorder;
    picker->setupGradientColorModels();
    // This report comes from set-up, before any tap.
    ASSERT_EQ(recorder->reports.size(), 1u);
    EXPECT_EQ(recorder->reports[0]->firstColorName, "finishColor_1");
    EXPECT_EQ(recorder->reports[0]->secondColorName, "startColor_1");
    EXPECT_EQ(picker->numberOfItems(0), 25);

    // The same cell is tapped twice and both taps are reported, unlike in the frame picker, where
    // tapping the selected frame is silent.
    for (int tap : {6, 6}) picker->didSelectItemAt(*picker, IndexPath{tap, 0});
    ASSERT_EQ(recorder->reports.size(), 3u);
    // Items count from 0 and colour names from 1, so item 6 carries finishColor_7. Report 0 is the
    // one from set-up, and the taps are 1 and 2.
    EXPECT_EQ(recorder->reports[2]->firstColorName, "finishColor_7");
    EXPECT_EQ(recorder->reports[1], recorder->reports[2]);
    int selected = 0;
    // Each true adds 1, so the sum is the number of selected entries. It must stay at one, which
    // means the first gradient lost its mark when another was tapped.
    for (const auto& model : picker->portraitGradientColorModelArr) selected += model->isSelected;
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(picker->portraitGradientColorModelArr[6]->isSelected);
}

TEST(GradientPickerTest, GradientLayerRunsDiagonallyBetweenTheEntrysColours) {
    PortraitColorModel model(7);
    // Without a rectangle the layer has zero size, so callers that want to draw it have to pass
    // one.
    auto empty = model.getGradientLayer();
    EXPECT_EQ(empty->bounds().size, (CGSize{0, 0}));
    auto layer = model.getGradientLayer(CGRect{{0, 0}, {1000, 1000}});
    EXPECT_EQ(layer->bounds().size, (CGSize{1000, 1000}));
    ASSERT_EQ(layer->colors.size(), 2u);
    // The order is reversed against the names: the second colour starts at (0, 0) and the first
    // ends at (1, 1).
    EXPECT_EQ(layer->colors[0], model.getSecondColor()->cgColor());
    EXPECT_EQ(layer->colors[1], model.getFirstColor()->cgColor());
    EXPECT_EQ(layer->startPoint, (CGPoint{0, 0}));
    EXPECT_EQ(layer->endPoint, (CGPoint{1, 1}));
}

class FrameRecorder : public PortraitAssetCVDelegate {
public:
    void didSelectAsset(const std::shared_ptr<PortraitAssetModel>& model) override { reports.push_back(model); }
    std::vector<std::shared_ptr<PortraitAssetModel>> reports;
};

class FramePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // DataManager is shared, so it is reset before the picker is created, or frames from
        // another test could change the cell count.
        DataManager::resetForTesting();
        AnalyticConfig::configure();
        picker = std::make_shared<PortraitAssetCollectionView>(CGRect{{0, 0}, {390, 90}});
        picker->awakeFromNib();
        picker->portraitAssetCVDelegate = recorder;
        // The cells come into being during layout, and the tests fetch them right afterwards.
        picker->layoutIfNeeded();
    }
    std::shared_ptr<PortraitAssetCollectionView> picker;
    std::shared_ptr<FrameRecorder> recorder = std::make_shared<FrameRecorder>();
};

TEST_F(FramePickerTest, BuiltInFrameOnlyGivesSixCellsWithTheBuiltInBordered) {
    // Cell 0 is the choice of no frame and cell 1 the built-in frame, which starts out selected.
    EXPECT_EQ(picker->numberOfItems(0), 6);
    UICollectionViewFlowLayout& layout = *picker->collectionViewLayout();
    EXPECT_NEAR(picker->sizeForItemAt(*picker, layout, IndexPath{1, 0})->width, 66.56, 1e-9);
    EXPECT_NEAR(*picker->minimumInteritemSpacingForSectionAt(*picker, layout, 0), 12.48, 1e-9);
    EXPECT_EQ(picker->insetForSectionAt(*picker, layout, 0)->left, 16);
    auto builtIn = picker->cellForItem(IndexPath{1, 0});
    ASSERT_TRUE(builtIn);
    EXPECT_EQ(builtIn->layer()->borderWidth(), 1.5);
    // A tap on the selected frame tells nobody.
    picker->didSelectItemAt(*picker, IndexPath{1, 0});
    EXPECT_TRUE(recorder->reports.empty());
}

// The collection view's own selection never moves the border: only the picker's taps do.
TEST_F(FramePickerTest, NoneTapMovesTheBorderAndHandsTheNoneChoice) {
    auto none = std::dynamic_pointer_cast<NoneCollectionViewCell>(picker->cellForItem(IndexPath{0, 0}));
    ASSERT_TRUE(none);
    // Selects cell 3 through the collection view itself, without going through the picker's tap
    // handler, so the border must stay on cell 1.
    picker->selectItem(IndexPath{3, 0}, false, UICollectionViewScrollPositionNone);
    EXPECT_EQ(picker->cellForItem(IndexPath{1, 0})->layer()->borderWidth(), 1.5);
    picker->didSelectItemAt(*picker, IndexPath{0, 0});
    // Checks the cell object fetched before the tap, so the border has to change on that very cell
    // and not just on a replacement.
    EXPECT_EQ(none->layer()->borderWidth(), 1.5);
    EXPECT_EQ(picker->cellForItem(IndexPath{1, 0})->layer()->borderWidth(), 0);
    ASSERT_EQ(recorder->reports.size(), 1u);
    // Index 0 with no URL is how the delegate recognises the choice without a frame.
    EXPECT_EQ(recorder->reports[0]->indexNo, 0);
    EXPECT_FALSE(recorder->reports[0]->assetURL);
}

// A frame that finished downloading while its cell was away gets its entry at the tap.
TEST_F(FramePickerTest, TappedFinishedFrameWithoutEntryIsReported) {
    const fs::path folder = fs::path(std::getenv("BRELLUM_HOME")) / "frames";
    // Only the folder is made. No picture is written, so the report depends on the item and its
    // URLs, not on readable image data.
    fs::create_directories(folder);
    auto item = PortraitMetaDataModel::make(URL::fileURL((folder / "portraitAsset_7.png").string()),
                                            URL::fileURL((folder / "portraitThumb7.png").string()), std::string("Frames"));
    auto list = DataManager::shared().modelsForType(DataType::Portrait);
    // Changes the test's own copy of the list, which reaches the picker through setModels. With
    // the built-in frame first, the new item is cell 2, after the no-frame cell and the built-in
    // one.
    list.push_back(item);
    picker->setModels(list);
    // Removes any entry the picker already holds for the item, which leaves the tap to create it.
    picker->imageModelMap.erase(item);
    picker->didSelectItemAt(*picker, IndexPath{2, 0});
    ASSERT_EQ(recorder->reports.size(), 1u);
    EXPECT_EQ(recorder->reports[0]->indexNo, 2);
    // The new entry is stored as well as reported, and it is the same object in both places.
    EXPECT_EQ(picker->imageModelMap.at(item), recorder->reports[0]);
    EXPECT_EQ(picker->selectedIndexInAssetCV, 2);
}

}  // namespace
