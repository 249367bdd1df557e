// The spiral layers, the fitted canvas, the picker's group counts, visible groups and tab
// targets, the screen's choices, tabs and library watch, and the screens' release once closed.
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Platform/UIKit/UIWindow.h"
#include "Src/Inference/HumanSeperated.h"
#include "Src/Portrait/PortraitViewController.h"
#include "Src/Services/AnalyticConfig.h"
#include "Src/Services/DataManager.h"
#include "Src/Services/SpiralMetaDataModel.h"
#include "Src/Spiral/SpiralCanvasPanelView.h"
#include "Src/Spiral/SpiralContentCollectionView.h"
#include "Src/Spiral/SpiralEditingView.h"
#include "Src/Spiral/SpiralModel.h"
#include "Src/Spiral/SpiralViewController.h"
#include "tests/Portrait/PortraitTestSupport.h"
#include "tests/Support/LibraryChangeCheck.h"

#include <gtest/gtest.h>


namespace {

// Green and blue are fixed at 80, so the red value alone tells one test picture from another.
UIImageRef plain(int width, int height, std::uint8_t red) {
    return paintedPicture(width, height, [red](int, int) -> std::array<std::uint8_t, 4> { return {red, 80, 80, 255}; });
}

// Builds the list the strip expects: an empty first row, then the sets in group order. rows(3, 8,
// 0) therefore has 12 entries, and the empty row counts towards the Spiral group.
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
    // No nib loads this strip, so the set-up that normally follows loading is called by hand.
    strip->awakeFromNib();
    return strip;
}

TEST(SpiralPickerTest, GroupCountsArePaddedToSix) {
    struct Case {
        int spirals, borders, wings;
        std::vector<double> counts;
    };
    // The empty first row is counted with Spiral: 7 sets give 8, while 3 sets give 4, which is
    // padded to 6. Groups already above six keep their size, like the 8 Border rows.
    for (const Case& c : {Case{0, 0, 0, {6, 6, 6}}, Case{3, 8, 0, {6, 8, 6}}, Case{7, 0, 0, {8, 6, 6}},
                          Case{3, 2, 7, {6, 6, 7}}}) {
        auto strip = picker();
        auto list = rows(c.spirals, c.borders, c.wings);
        // Group names are matched with their case. This lower-case row lengthens the list but adds
        // to no count, so 7 "Wings" rows still give 7.
        list.push_back(SpiralMetaDataModel::make(std::nullopt, std::nullopt, std::nullopt, std::string("wings")));
        strip->setModels(list);
        EXPECT_EQ(strip->countArr, c.counts) << c.spirals << " " << c.borders << " " << c.wings;
        // The strip has at least 18 items, three groups of six. The longest list here is 14 rows,
        // so 18 is expected in every case; the next tests but one cover a longer list.
        EXPECT_EQ(strip->numberOfItems(0), std::max<int>(18, static_cast<int>(list.size())));
    }
}

TEST(SpiralPickerTest, VisibleGroupBoundariesFollowThePaddedCounts) {
    auto strip = picker();
    // A scroll report before the rows arrive counts as an empty list.
    strip->cellSize = 64;
    // With no rows each group still has its padded six, so the first boundary is already where it
    // will be for three Spiral sets.
    EXPECT_EQ(strip->visibleGroup(460), 1);
    strip->setModels(rows(3, 8, 0));
    UICollectionViewFlowLayout& layout = *strip->collectionViewLayout();
    EXPECT_EQ(strip->sizeForItemAt(*strip, layout, IndexPath{1, 0})->width, 64);
    struct Case {
        double offset;
        int group;
    };
    // The padded counts are 6, 8 and 6, and the boundaries fit 76 points a row plus 4: 6 * 76 + 4
    // = 460 and 14 * 76 + 4 = 1068. An offset exactly on a boundary still belongs to the group
    // before it.
    for (const Case& c : {Case{0, 1}, Case{460, 1}, Case{461, 2}, Case{1068, 2}, Case{1069, 3}})
        EXPECT_EQ(strip->visibleGroup(c.offset), c.group) << c.offset;
}

TEST(SpiralPickerTest, TabTargetsAreCountedFromThePaddedGroupsAndStayInTheStrip) {
    auto strip = picker();
    strip->setModels(rows(3, 2, 7));
    strip->reloadData();
    EXPECT_EQ(strip->tabTargetRow(1), 0);
    // The counts are 6, 6 and 7. The later tabs aim two rows past the start of their group: 6 + 2
    // = 8 for Border and 12 + 2 = 14 for Wings. The first tab goes to row 0.
    EXPECT_EQ(strip->tabTargetRow(2), 8);
    EXPECT_EQ(strip->tabTargetRow(3), 14);
    // A long Spiral group puts the Border target past the last row: the last row stands in.
    strip->setModels(rows(20, 0, 0));
    strip->reloadData();
    EXPECT_EQ(strip->numberOfItems(0), 21);
    // Twenty sets and the empty row make 21, so Border would aim at 23 and Wings at 29. Both are
    // held to row 20, the last one there is.
    EXPECT_EQ(strip->tabTargetRow(2), 20);
    EXPECT_EQ(strip->tabTargetRow(3), 20);
}

class SpiralLayersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The person picture is shared by the whole process and stays set after a test, so each
        // fixture that shows a person puts its own here first.
        HumanSeperated::shared().humanSeperatedImage = plain(400, 300, 200);
        view = std::make_shared<SpiralEditingView>(CGRect{{0, 0}, {400, 300}});
        view->currentImage = plain(400, 300, 10);
    }
    void layOut() {
        // layoutIfNeeded does nothing on a view with no layout pending, so the view is marked
        // first; a repeated call then really lays out again.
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
    // There are no layers to hide yet and the request is not remembered, which is why the front
    // layer is expected to be visible after the layout below.
    view->setSpiralHidden(true);
    layOut();
    EXPECT_EQ(view->spiralBackImageView->image(), view->spiralBackImage);
    EXPECT_EQ(view->spiralFrontImageView->image(), view->spiralFrontImage);
    EXPECT_FALSE(view->spiralFrontImageView->isHidden());
    view->setSpiralHidden(true);
    EXPECT_TRUE(view->spiralFrontImageView->isHidden() && view->spiralBackImageView->isHidden());
    // Hiding concerns the two spiral layers only; the person between them stays on screen.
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
    // The centre at this moment, (200, 150), is the base for every translation that follows.
    pan->step(UIGestureRecognizerState::began);
    view->handlePan(*pan);
    struct Move {
        CGPoint translation;
        bool accepted;
    };
    // The layer centre must stay at or above 0 and below the view's size on both axes. 199.9 puts
    // x at 399.9 and is taken; 200 would put it at 400 and is refused. (-200, -150) lands on (0,
    // 0) and is taken, while 150 down would put y at 300.
    for (const Move& m : {Move{{199.9, 0}, true}, Move{{200, 0}, false}, Move{{-200, -150}, true}, Move{{0, 150}, false}}) {
        const CGPoint before = view->spiralBackImageView->center();
        pan->setTranslation(m.translation, view.get());
        pan->step(UIGestureRecognizerState::changed);
        view->handlePan(*pan);
        // Translations count from the start of the gesture, not from the last accepted move, hence
        // the fixed 200 and 150. A refused move leaves both layers where they were.
        const CGPoint expected = m.accepted ? CGPoint{200 + m.translation.x, 150 + m.translation.y} : before;
        EXPECT_EQ(view->spiralBackImageView->center(), expected);
        EXPECT_EQ(view->spiralFrontImageView->center(), expected);
    }
    auto pinch = std::make_shared<SteppedGesture<UIPinchGestureRecognizer>>();
    pinch->step(UIGestureRecognizerState::began);
    view->currentScale = 4.9;
    // Each pinch value multiplies the current scale. 4.9 * 1.02 = 4.998 is taken; a further 1.001
    // would give about 5.003, past the upper limit of 5, so the scale stays at 4.998.
    for (const auto& [step, after] : std::vector<std::pair<CGFloat, CGFloat>>{{1.02, 4.998}, {1.001, 4.998}}) {
        pinch->setScale(step);
        view->handlePinch(*pinch);
        EXPECT_NEAR(view->currentScale, after, 1e-9);
    }
    view->currentScale = 0.25;
    pinch->setScale(0.8);  // exactly 0.2
    view->handlePinch(*pinch);
    // The lower limit itself is refused: 0.25 * 0.8 lands on it, and the scale keeps its old
    // value.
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
    // The first layout has no photo and builds no editing view, yet the owner is still told. A
    // call of the delegate therefore does not mean that the canvas is ready.
    EXPECT_EQ(owner->calls, 1);
    EXPECT_FALSE(panel->editingView);
    panel->currentImage = plain(2048, 1536, 30);
    panel->setNeedsLayout();
    panel->layoutIfNeeded();
    EXPECT_EQ(owner->calls, 2);
    ASSERT_TRUE(panel->isInitialized);
    // The smaller of the two ratios wins: 390 / 2048 is about 0.19 and 520 / 1536 about 0.34. At
    // that zoom the photo is 292.5 points high, so (520 - 292.5) / 2 = 113.75 is left above it,
    // and nothing at the sides.
    EXPECT_NEAR(panel->scrollView->zoomScale(), 390.0 / 2048, 1e-12);
    EXPECT_NEAR(panel->scrollView->contentInset().top, 113.75, 1e-9);
    EXPECT_NEAR(panel->scrollView->contentInset().left, 0, 1e-9);
}

// The screen over a transparent person, pushed in a key window, its photo a library asset.
class SpiralScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = useFreshPhotoLibrary("Spiral-");
        DataManager::resetForTesting();
        AnalyticConfig::configure();
        // The observer holds this fixture by plain pointer, so TearDown has to remove it before
        // the fixture goes.
        Log::setObserver([this](const std::string& line) { lines.push_back(line); });
        // A fully transparent person hides nothing, so the pixel tests see the back picture or the
        // photo at the centre.
        HumanSeperated::shared().humanSeperatedImage =
            paintedPicture(400, 300, [](int, int) -> std::array<std::uint8_t, 4> { return {0, 0, 0, 0}; });
        // The photo must be in the library folder before the fetch, or there is no asset to find.
        photo->pngData()->writeToFile(folder + "/photo.png");
        asset = PHAsset::fetchAssets(PHAssetMediaType::image).firstObject();
        ASSERT_TRUE(asset);
        screen = UIStoryboard::make("Spiral")->instantiateViewController<SpiralViewController>("SpiralViewController");
        screen->setInput(photo, asset);
        window = UIWindow::make(UIApplication::shared()->connectWindowScene());
        navigation = UINavigationController::make(std::make_shared<UIViewController>());
        window->setRootViewController(navigation);
        navigation->pushViewController(screen, false);
        window->makeKeyAndVisible();
        settle();
        // The canvas builds its editing view during layout and only once it has a photo. The
        // layout is therefore forced after the screen is in the window, and the assertion below
        // confirms the result.
        window->layoutIfNeeded();
        settle();
        ASSERT_TRUE(screen->canvasPanelView.lock()->editingView);
    }
    void TearDown() override {
        // Pending work runs while the screen is still alive. Then the window, the navigation
        // controller and the screen are let go, and the run loop turns once more for whatever
        // their release has queued.
        settle();
        Log::setObserver(nullptr);
        window.reset();
        navigation.reset();
        screen.reset();
        UIApplication::resetShared();
        RunLoop::main().runUntilIdle();
        DataManager::resetForTesting();
    }
    void settle() {
        // Several rounds are needed because a timer that comes due may queue work, which may start
        // another timer. One round would leave such a chain half done.
        for (int i = 0; i < 3; ++i) {
            RunLoop::main().runUntilIdle();
            RunLoop::main().advance(1);
        }
    }
    // A set whose back picture is one opaque colour and which has no front picture.
    std::shared_ptr<SpiralModel> setOfColour(std::uint8_t green) {
        // The name is appended to the folder's path, so the file lies beside the library folder
        // and does not become another photo in it.
        const std::string path = folder + "-back-" + std::to_string(green) + ".png";
        plainGreen(green)->pngData()->writeToFile(path);
        return std::make_shared<SpiralModel>(
            std::make_shared<SpiralDataModel>(std::nullopt, std::nullopt, URL::fileURL(path), std::string("Border")));
    }
    static UIImageRef plainGreen(std::uint8_t green) {
        return paintedPicture(400, 300, [green](int, int) -> std::array<std::uint8_t, 4> { return {0, green, 0, 255}; });
    }

    // Its colour, (20, 80, 80), is what the save test expects at the centre when no set is chosen.
    UIImageRef photo = plain(400, 300, 20);
    std::string folder;
    std::shared_ptr<PHAsset> asset;
    std::shared_ptr<SpiralViewController> screen;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UIWindow> window;
    std::vector<std::string> lines;
};

// What a save renders is what was chosen last, with no turn of the run loop in between.
TEST_F(SpiralScreenTest, TheSetChosenJustBeforeASaveIsTheOneSaved) {
    struct Case {
        std::shared_ptr<SpiralModel> set;
        std::array<int, 4> centre;
    };
    // Two opaque sets in turn show that the second replaces the first, and the null choice shows
    // that the last set is taken off again and the photo is seen.
    for (const Case& c : {Case{setOfColour(200), {0, 200, 0, 255}}, Case{setOfColour(90), {0, 90, 0, 255}},
                          Case{nullptr, {20, 80, 80, 255}}}) {
        screen->didSelectSpiral(c.set);
        screen->renderFinalImage();
        ASSERT_TRUE(screen->finalImage);
        EXPECT_TRUE(isNear(pixelAt(*screen->finalImage, 200, 150), c.centre, 2))
            << (c.set ? c.set->description() : "none");
        // Work left over from this choice finishes here, so it cannot reach into the next case.
        settle();
    }
}

// The tab of the chosen set's group lights, also where the strip's left edge still lies in
// the group before.
TEST_F(SpiralScreenTest, ChoosingASetLightsTheTabOfItsGroup) {
    std::vector<std::shared_ptr<MetaDataModel>> list;
    // The padded groups are six rows each, so they begin at rows 0, 6 and 12. The cases take the
    // first row of each group and also rows inside one, moving both forwards and backwards.
    const std::pair<const char*, int> groups[] = {{"Spiral", 5}, {"Border", 6}, {"Wings", 6}};
    for (const auto& [name, count] : groups)
        for (int i = 0; i < count; ++i)
            list.push_back(SpiralMetaDataModel::make(std::nullopt, std::nullopt, std::nullopt, std::string(name)));
    screen->updateMetaDataModels(list);
    auto picker = screen->spiralCV.lock();
    // The strip needs its rows laid out before it can slide to a chosen one.
    picker->layoutIfNeeded();
    struct Case {
        int row;
        std::weak_ptr<UIView> lit;
    };
    for (const Case& c : {Case{6, screen->borderUnderLineView}, Case{12, screen->wingUnderLineView},
                          Case{0, screen->spiralUnderLineView}, Case{7, screen->borderUnderLineView},
                          Case{3, screen->spiralUnderLineView}}) {
        picker->didSelectItemAt(*picker, IndexPath{c.row, 0});
        // As the choice is made, and once the strip has slid to it.
        for (const char* when : {"at once", "settled"}) {
            for (const auto& underline : {screen->spiralUnderLineView, screen->borderUnderLineView, screen->wingUnderLineView})
                EXPECT_EQ(underline.lock()->isHidden(), underline.lock() != c.lit.lock()) << "row " << c.row << " " << when;
            settle();
        }
    }
}

TEST_F(SpiralScreenTest, ChangeDetailsAreReadFromVersion15On) {
    // The shared check hands changes straight to the screen's own handler and lets the run loop
    // settle through the second callback. It also gets the log lines gathered since SetUp.
    expectChangeDetailsReadFromVersion15On(
        asset, screen->isAssetDeleted, [this](const PHChange& change) { screen->photoLibraryDidChange(change); },
        [this] { settle(); }, lines);
}

// A closed screen goes: the catalogue callback, the network monitor and the photo library
// hold it weakly, and its monitor stops with it.
TEST(CutOutEditorLifetimeTest, ScreensAreReleasedWhenDropped) {
    DataManager::resetForTesting();
    AnalyticConfig::configure();
    HumanSeperated::shared().humanSeperatedImage = plain(40, 30, 200);
    for (const auto& [storyboard, scene] : std::vector<std::pair<std::string, std::string>>{
             {"Spiral", "SpiralViewController"}, {"Portrait", "PortraitViewController"}}) {
        // Only this weak reference leaves the inner block. The single strong one made here ends
        // with it, so anything still holding the screen afterwards shows as a failure.
        std::weak_ptr<UIViewController> weak;
        {
            auto screen = UIStoryboard::make(storyboard)->instantiateViewController(scene);
            if (auto spiral = std::dynamic_pointer_cast<SpiralViewController>(screen)) spiral->setInput(plain(40, 30, 20), nullptr);
            if (auto portrait = std::dynamic_pointer_cast<PortraitViewController>(screen))
                portrait->setInputImage(plain(40, 30, 20), nullptr);
            // Loading and laying out the view makes the screen start its work; one that had never
            // loaded would prove little about its release.
            screen->loadViewIfNeeded();
            screen->view()->layoutIfNeeded();
            weak = screen;
        }
        // Blocks already queued may hold the screen until they have run, so the loop is emptied
        // before the check.
        RunLoop::main().runUntilIdle();
        EXPECT_TRUE(weak.expired()) << scene;
    }
    // The catalogue's downloaders must go before the statics they log with.
    DataManager::resetForTesting();
}

}  // namespace
