/*
 * Checks the landing screen's tile list from its models down to the looping video in its first
 * tile. Most tests build a detached list with makeList, fill it with reloadModels and lay it out
 * before they ask for frames, cells or taps, so nothing here depends on a screen around the list.
 * Taps end in a Recorder and open no editor. The last two tests use LoopVideoPlayer without a
 * list, for its frame arithmetic and for the life of its player.
 */
#include "LandingTestSupport.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Src/Landing/LoopVideoPlayer.h"
#include "Src/Landing/NewLandingCVCell.h"
#include "Src/Landing/PlayerLooper.h"
#include "Src/Landing/QuelmoravintCell.h"

namespace {

struct Recorder : NewLandingCVDelegate {
    std::vector<ActiveVC> taps;
    void didSelectFeature(ActiveVC feature) override { taps.push_back(feature); }
};

// awakeFromNib is called by hand because no nib loads this list. The models are left empty, so a
// test that needs tiles calls reloadModels itself.
std::shared_ptr<NewLandingCV> makeList() {
    auto list = std::make_shared<NewLandingCV>(CGRect{{0, 0}, {375, 700}});
    list->awakeFromNib();
    return list;
}

// The expected frames are written with at most four decimals, so the comparison allows 1e-3 on
// each side.
void expectNear(const CGRect& a, const CGRect& b) {
    EXPECT_NEAR(a.origin.x, b.origin.x, 1e-3);
    EXPECT_NEAR(a.origin.y, b.origin.y, 1e-3);
    EXPECT_NEAR(a.size.width, b.size.width, 1e-3);
    EXPECT_NEAR(a.size.height, b.size.height, 1e-3);
}

}  // namespace

TEST_F(LandingTest, TheListHoldsSixTilesInOrderHoweverOftenItIsRebuilt) {
    auto list = makeList();
    EXPECT_EQ(list->numberOfItems(0), 0) << "empty before the first draw";
    list->reloadModels();
    // A rebuild that appended instead of replacing would leave twelve models here.
    list->reloadModels();
    ASSERT_EQ(list->cellViewModels.size(), 6u);
    const std::vector<std::tuple<ActiveVC, std::string, std::string, std::string>> expected{
        {ActiveVC::Quelmoravint, "Brellum", "Quelmoravint", "Try now"},
        {ActiveVC::backgroundBlur, "Background", "Blur", "New"},
        {ActiveVC::doubleExposure, "Photo", "Blending", "Try now"},
        {ActiveVC::ChangeBackground, "Replace", "Background", "Try now"},
        {ActiveVC::Portrait, "Make", "Portrait", "Try now"},
        {ActiveVC::spiral, "Spiral", "Effects", "Try now"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& model = list->cellViewModels[i];
        EXPECT_EQ(model.CellElement, std::get<0>(expected[i]));
        EXPECT_EQ(model.firstTitle, std::get<1>(expected[i]));
        EXPECT_EQ(model.secondTiltle, std::get<2>(expected[i]));
        EXPECT_EQ(model.bottomTitle, std::get<3>(expected[i]));
    }
    // The raw values have a gap at 4, and 6 belongs to the second tile, so a tile's index cannot
    // be turned into its feature by a cast.
    EXPECT_EQ(activeVCFromRawValue(4), std::nullopt);
    EXPECT_EQ(activeVCFromRawValue(6), ActiveVC::backgroundBlur);
}

TEST_F(LandingTest, TilesAreFullWidthAtTheFixedRatioWithGapAndBottomSpace) {
    auto list = makeList();
    list->reloadModels();
    list->layoutSubviews();
    auto first = list->layoutFrameForItem(IndexPath(0, 0));
    auto second = list->layoutFrameForItem(IndexPath(1, 0));
    ASSERT_TRUE(first && second);
    EXPECT_NEAR(first->size.width, 375, 1e-9);
    // 375 wide and 126.7396 high is a ratio of about 2.9588 to 1.
    EXPECT_NEAR(first->size.height, 126.7396, 1e-4);
    EXPECT_NEAR(second->origin.y - (first->origin.y + first->size.height), 13, 1e-6);
    auto last = list->layoutFrameForItem(IndexPath(5, 0));
    EXPECT_NEAR(list->contentSize().height - (last->origin.y + last->size.height), 100, 1e-6);
    EXPECT_FALSE(list->showsVerticalScrollIndicator);
}

TEST_F(LandingTest, TapsReportTheTilesFeature) {
    auto list = makeList();
    auto recorder = std::make_shared<Recorder>();
    list->newLandingCVDelegate = recorder;
    list->reloadModels();
    list->layoutSubviews();
    list->didSelectItemAt(*list, IndexPath(0, 0));
    // Item 3 is the "Replace Background" tile. The delegate receives the feature stored in the
    // model, not the index.
    list->didSelectItemAt(*list, IndexPath(3, 0));
    EXPECT_EQ(recorder->taps, (std::vector<ActiveVC>{ActiveVC::Quelmoravint, ActiveVC::ChangeBackground}));
}

TEST_F(LandingTest, CellsShowOnlyTheirLatestModel) {
    auto list = makeList();
    auto cell = std::dynamic_pointer_cast<NewLandingCVCell>(list->dequeueReusableCell("NewLandingCVCell", IndexPath(1, 0)));
    ASSERT_NE(cell, nullptr);
    cell->viewModel = CellViewModel{solidImage(4, 4), std::string("One"), std::string("Two"), std::string("New"),
                                    ActiveVC::backgroundBlur};
    cell->configure();
    // The second model has no picture and only one text, so whatever configure failed to overwrite
    // would still show the first model's content. A missing text must become an empty string and a
    // null picture must clear the image view.
    cell->viewModel = CellViewModel{nullptr, std::string("Three"), std::nullopt, std::nullopt, ActiveVC::spiral};
    cell->configure();
    EXPECT_EQ(cell->firstTitleLabel.lock()->text(), "Three");
    EXPECT_EQ(cell->secondTitleLabel.lock()->text(), "");
    EXPECT_EQ(cell->cellBottomLabel.lock()->text(), "");
    EXPECT_EQ(cell->cellImageView.lock()->image(), nullptr);
}

TEST_F(LandingTest, TheHeroCellKeepsOneLoopingPlayerAndRevealsIt) {
    auto list = makeList();
    list->reloadModels();
    list->layoutSubviews();
    std::shared_ptr<QuelmoravintCell> cell;
    // The same tile is requested twice, with pending work run after each request. If each request
    // added a looper of its own, the count below would be 2.
    for (int round = 0; round < 2; ++round) {
        cell = std::dynamic_pointer_cast<QuelmoravintCell>(list->cellForItemAt(*list, IndexPath(0, 0)));
        settle();
    }
    ASSERT_NE(cell, nullptr);
    auto video = cell->videoPlayerView.lock();
    int players = 0;
    for (const auto& sub : video->subviews()) players += std::dynamic_pointer_cast<PlayerLooper>(sub) != nullptr;
    EXPECT_EQ(players, 1);
    EXPECT_TRUE(video->urlVideo.has_value());
    // At alpha 0 the still picture is no longer drawn, which leaves the player visible.
    EXPECT_EQ(cell->firstFrame.lock()->alpha(), 0);
}

// The larger of the two side ratios scales the video, and the overflow is split evenly. For
// 1920x1080 in 375x126.7396 the width ratio 0.1953 wins, the height becomes 210.9375, and y is
// (126.7396 - 210.9375) / 2 = -42.0990.
TEST_F(LandingTest, VideoFramesFillTheViewKeepingTheAspect) {
    expectNear(LoopVideoPlayer::aspectFillFrame({1920, 1080}, {{0, 0}, {375, 126.7396}}),
               CGRect{{0, -42.0990}, {375, 210.9375}});
    expectNear(LoopVideoPlayer::aspectFillFrame({375, 126.7396}, {{0, 0}, {375, 126.7396}}),
               CGRect{{0, 0}, {375, 126.7396}});
    // A video taller than the view is widened to the view's height.
    expectNear(LoopVideoPlayer::aspectFillFrame({100, 400}, {{0, 0}, {200, 200}}), CGRect{{0, -300}, {200, 800}});
}

TEST_F(LandingTest, RemovingThePlayerStopsActivationFromPlaying) {
    auto view = std::make_shared<LoopVideoPlayer>(CGRect{{0, 0}, {100, 50}});
    view->videoSize = CGSize{100, 50};
    view->createVideoPlayer();
    // Creating the player again must reuse or replace the thumbnail, not stack a second one.
    view->createVideoPlayer();
    int thumbnails = 0;
    for (const auto& sub : view->subviews()) thumbnails += std::dynamic_pointer_cast<UIImageView>(sub) != nullptr;
    EXPECT_EQ(thumbnails, 1);
    ASSERT_NE(view->playerView, nullptr);
    view->removeVideoPlayer();
    EXPECT_EQ(view->playerView, nullptr);
    // After the removal neither activation nor setPlaying may build a player again, so both have
    // to cope with a null playerView.
    view->activePlayer();
    view->setPlaying(true);  // nothing to play: no crash, nothing made
    EXPECT_EQ(view->playerView, nullptr);
}
