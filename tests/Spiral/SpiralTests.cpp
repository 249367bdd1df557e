// The spiral layers, the fitted canvas, the picker's group counts, visible groups and tab
// targets, and the screens' release once closed.
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Src/Inference/HumanSeperated.h"
#include "Src/Portrait/PortraitViewController.h"
#include "Src/Services/AnalyticConfig.h"
#include "Src/Services/DataManager.h"
#include "Src/Services/SpiralMetaDataModel.h"
#include "Src/Spiral/SpiralCanvasPanelView.h"
#include "Src/Spiral/SpiralContentCollectionView.h"
#include "Src/Spiral/SpiralEditingView.h"
#include "Src/Spiral/SpiralViewController.h"
#include "tests/Portrait/PortraitTestSupport.h"

#include <gtest/gtest.h>

namespace {

UIImageRef plain(int width, int height, std::uint8_t red) {
    return paintedPicture(width, height, [red](int, int) -> std::array<std::uint8_t, 4> { return {red, 80, 80, 255}; });
}

std::vector<std::shared_ptr<SpiralMetaDataModel>> rows(int spirals, int borders, int wings) {
    std::vector<std::shared_ptr<SpiralMetaDataModel>> list{nullptr};
    const std::pair<const char*, int> groups[] = {{"Spiral", spirals}, {"Border", borders}, {"Wings", wings}};
    for (const auto& [name, count] : groups)
        for (int i = 0; i < count; ++i)
            list.push_back(SpiralMetaDataModel::make(std::nullopt, std::nullopt, std::nullopt, std::string(name)));
    return list;
}

std::shared_ptr<SpiralContentCollectionView> picker(CGFloat width = 375) {
    auto strip = std::make_shared<SpiralContentCollectionView>(CGRect{{0, 0}, {width, 90}});
    strip->awakeFromNib();
    return strip;
}

TEST(SpiralPickerTest, GroupCountsArePaddedToSix) {
    struct Case {
        int spirals, borders, wings;
        std::vector<double> counts;
    };
    for (const Case& c : {Case{0, 0, 0, {6, 6, 6}}, Case{3, 8, 0, {6, 8, 6}}, Case{7, 0, 0, {8, 6, 6}},
                          Case{3, 2, 7, {6, 6, 7}}}) {
        auto strip = picker();
        auto list = rows(c.spirals, c.borders, c.wings);
        list.push_back(SpiralMetaDataModel::make(std::nullopt, std::nullopt, std::nullopt, std::string("wings")));
        strip->setModels(list);
        EXPECT_EQ(strip->countArr, c.counts) << c.spirals << " " << c.borders << " " << c.wings;
        EXPECT_EQ(strip->numberOfItems(0), std::max<int>(18, static_cast<int>(list.size())));
    }
}

TEST(SpiralPickerTest, VisibleGroupBoundariesFollowThePaddedCounts) {
    auto strip = picker();
    // A scroll report before the rows arrive counts as an empty list.
    strip->cellSize = 64;
    EXPECT_EQ(strip->visibleGroup(460), 1);
    strip->setModels(rows(3, 8, 0));
    UICollectionViewFlowLayout& layout = *strip->collectionViewLayout();
    EXPECT_EQ(strip->sizeForItemAt(*strip, layout, IndexPath{1, 0})->width, 64);
    struct Case {
        double offset;
        int group;
    };
    for (const Case& c : {Case{0, 1}, Case{460, 1}, Case{461, 2}, Case{1068, 2}, Case{1069, 3}})
        EXPECT_EQ(strip->visibleGroup(c.offset), c.group) << c.offset;
}

TEST(SpiralPickerTest, TabTargetsAreCountedFromThePaddedGroupsAndStayInTheStrip) {
    auto strip = picker();
    strip->setModels(rows(3, 2, 7));
    strip->reloadData();
    EXPECT_EQ(strip->tabTargetRow(1), 0);
    EXPECT_EQ(strip->tabTargetRow(2), 8);
    EXPECT_EQ(strip->tabTargetRow(3), 14);
    // A long Spiral group puts the Border target past the last row: the last row stands in.
    strip->setModels(rows(20, 0, 0));
    strip->reloadData();
    EXPECT_EQ(strip->numberOfItems(0), 21);
    EXPECT_EQ(strip->tabTargetRow(2), 20);
    EXPECT_EQ(strip->tabTargetRow(3), 20);
}

class SpiralLayersTest : public ::testing::Test {
protected:
    void SetUp() override {
        HumanSeperated::shared().humanSeperatedImage = plain(400, 300, 200);
        view = std::make_shared<SpiralEditingView>(CGRect{{0, 0}, {400, 300}});
        view->currentImage = plain(400, 300, 10);
    }
    void layOut() {
        view->setNeedsLayout();
        view->layoutIfNeeded();
    }
    std::shared_ptr<SpiralEditingView> view;
};

// Calls before the layers exist do nothing; the stored pictures show at the first layout.
TEST_F(SpiralLayersTest, PicturesStoredBeforeTheFirstLayoutShowThen) {
    view->spiralBackImage = plain(30, 40, 100);
    view->spiralFrontImage = plain(30, 40, 150);
    view->updateSpiralImages();
    view->setSpiralHidden(true);
    layOut();
    EXPECT_EQ(view->spiralBackImageView->image(), view->spiralBackImage);
    EXPECT_EQ(view->spiralFrontImageView->image(), view->spiralFrontImage);
    EXPECT_FALSE(view->spiralFrontImageView->isHidden());
    view->setSpiralHidden(true);
    EXPECT_TRUE(view->spiralFrontImageView->isHidden() && view->spiralBackImageView->isHidden());
    EXPECT_FALSE(view->humanSeperatedImageView->isHidden());
    // A photo given after the first layout is not shown.
    auto first = view->mainPickedImageView->image();
    view->currentImage = plain(400, 300, 60);
    layOut();
    EXPECT_EQ(view->mainPickedImageView->image(), first);
}

TEST_F(SpiralLayersTest, PanAndPinchLimitsMoveBothLayersTogether) {
    layOut();
    auto pan = std::make_shared<SteppedGesture<UIPanGestureRecognizer>>();
    pan->step(UIGestureRecognizerState::began);
    view->handlePan(*pan);
    struct Move {
        CGPoint translation;
        bool accepted;
    };
    for (const Move& m : {Move{{199.9, 0}, true}, Move{{200, 0}, false}, Move{{-200, -150}, true}, Move{{0, 150}, false}}) {
        const CGPoint before = view->spiralBackImageView->center();
        pan->setTranslation(m.translation, view.get());
        pan->step(UIGestureRecognizerState::changed);
        view->handlePan(*pan);
        const CGPoint expected = m.accepted ? CGPoint{200 + m.translation.x, 150 + m.translation.y} : before;
        EXPECT_EQ(view->spiralBackImageView->center(), expected);
        EXPECT_EQ(view->spiralFrontImageView->center(), expected);
    }
    auto pinch = std::make_shared<SteppedGesture<UIPinchGestureRecognizer>>();
    pinch->step(UIGestureRecognizerState::began);
    view->currentScale = 4.9;
    for (const auto& [step, after] : std::vector<std::pair<CGFloat, CGFloat>>{{1.02, 4.998}, {1.001, 4.998}}) {
        pinch->setScale(step);
        view->handlePinch(*pinch);
        EXPECT_NEAR(view->currentScale, after, 1e-9);
    }
    view->currentScale = 0.25;
    pinch->setScale(0.8);  // exactly 0.2
    view->handlePinch(*pinch);
    EXPECT_NEAR(view->currentScale, 0.25, 1e-12);
    EXPECT_EQ(view->spiralBackImageView->transform(), view->spiralFrontImageView->transform());
}

TEST(SpiralCanvasPanelTest, FitsThePhotoAndTellsTheOwnerOfEveryAttempt) {
    struct Owner : SpiralCanvasPanelViewDelegate {
        int calls = 0;
        void canvasDidInitialize() override { ++calls; }
    };
    auto owner = std::make_shared<Owner>();
    auto panel = std::make_shared<SpiralCanvasPanelView>(CGRect{{0, 0}, {390, 520}});
    panel->spiralDelegate = owner;
    panel->setNeedsLayout();
    panel->layoutIfNeeded();
    EXPECT_EQ(owner->calls, 1);
    EXPECT_FALSE(panel->editingView);
    panel->currentImage = plain(2048, 1536, 30);
    panel->setNeedsLayout();
    panel->layoutIfNeeded();
    EXPECT_EQ(owner->calls, 2);
    ASSERT_TRUE(panel->isInitialized);
    EXPECT_NEAR(panel->scrollView->zoomScale(), 390.0 / 2048, 1e-12);
    EXPECT_NEAR(panel->scrollView->contentInset().top, 113.75, 1e-9);
    EXPECT_NEAR(panel->scrollView->contentInset().left, 0, 1e-9);
}

// A closed screen goes: the catalogue callback, the network monitor and the photo library
// hold it weakly, and its monitor stops with it.
TEST(CutOutEditorLifetimeTest, ScreensAreReleasedWhenDropped) {
    DataManager::resetForTesting();
    AnalyticConfig::configure();
    HumanSeperated::shared().humanSeperatedImage = plain(40, 30, 200);
    for (const auto& [storyboard, scene] : std::vector<std::pair<std::string, std::string>>{
             {"Spiral", "SpiralViewController"}, {"Portrait", "PortraitViewController"}}) {
        std::weak_ptr<UIViewController> weak;
        {
            auto screen = UIStoryboard::make(storyboard)->instantiateViewController(scene);
            if (auto spiral = std::dynamic_pointer_cast<SpiralViewController>(screen)) spiral->setInput(plain(40, 30, 20), nullptr);
            if (auto portrait = std::dynamic_pointer_cast<PortraitViewController>(screen))
                portrait->setInputImage(plain(40, 30, 20), nullptr);
            screen->loadViewIfNeeded();
            screen->view()->layoutIfNeeded();
            weak = screen;
        }
        RunLoop::main().runUntilIdle();
        EXPECT_TRUE(weak.expired()) << scene;
    }
    // The catalogue's downloaders must go before the statics they log with.
    DataManager::resetForTesting();
}

}  // namespace
