// The double-exposure project, canvas container, overlay gestures and chooser: identity
// placement at full opacity, pan in clip units at any zoom, the scale limits, the turn's
// direction, the redraw loop, gestures switched before they exist, placeholder cells, and
// overlays shown decoded at the cell's size but chosen whole.

#include <gtest/gtest.h>

#include "../Support/TouchSynthesis.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/CoreGraphics/CGImageCodec.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"
#include "Src/BlurAndDoubleExposure/DoubleExpoCanvasContainerView.h"
#include "Src/BlurAndDoubleExposure/OverlayCollectionView.h"
#include "Src/BlurAndDoubleExposure/OverlayCollectionViewCell.h"
#include "Src/Shell/CustomAlertManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Exercises the overlay canvas and the overlay chooser on a run loop whose clock moves by hand.
// The fixture puts a canvas container in a window and sends synthesised touches through the
// application, so a gesture travels the normal event path and ends in the overlay's
// transformation, which the tests read through placement(). Chooser tests call didSelectItemAt
// directly and read the result from lastSelectedCell, the alert flag or a recording delegate. Work
// is queued on the run loop, so settle() has to run before the outcome of a gesture is checked.
UIImageRef plain(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> bytes(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 4) bytes[i] = r, bytes[i + 1] = g, bytes[i + 2] = b, bytes[i + 3] = 255;
    return UIImage::create(CGImage::create(width, height, std::move(bytes)));
}

// Person (mask black) in the left half of the photo.
UIImageRef leftHalfPerson(int width, int height) {
    // Everything starts as opaque white, the background; the loop blackens only the colours and
    // leaves alpha at 255. With an odd width the middle column stays background: 201 / 2 gives
    // columns 0 to 99.
    std::vector<std::uint8_t> bytes(std::size_t(width) * height * 4, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x) {
            std::uint8_t* p = &bytes[(std::size_t(y) * width + x) * 4];
            p[0] = p[1] = p[2] = 0;
        }
    return UIImage::create(CGImage::create(width, height, std::move(bytes)));
}

bool samePixels(const CGImage& a, const CGImage& b) {
    // Sizes and row lengths are compared first, and && stops at a mismatch, so std::equal cannot
    // run past the end of b. Whole rows are compared, including any padding.
    return a.width() == b.width() && a.height() == b.height() && a.bytesPerRow() == b.bytesPerRow() &&
           std::equal(a.data(), a.data() + a.bytesPerRow() * std::size_t(a.height()), b.data());
}

class DoubleExposureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Switched on before anything is scheduled, so time passes only through advance() and the
        // half-second checks come out the same on any machine.
        RunLoop::main().useManualClock(true);
        // The photo is 2:1 and the overlay 1:2, so a mix-up of their aspects would show. The
        // overlay is pure blue, which makes its share in the blended picture easy to tell from the
        // photo's.
        model = std::make_shared<DoubleExpoModel>(plain(200, 100, 100, 60, 40), leftHalfPerson(200, 100),
                                                  plain(50, 100, 0, 0, 200));
        container = std::make_shared<DoubleExpoCanvasContainerView>(CGRect{{0, 0}, {400, 300}});
        container->setProjectModel(model, false);
        root = std::make_shared<UIViewController>();
        window = UIWindow::make(UIApplication::shared()->connectWindowScene());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        root->view()->addSubview(container);
        window->layoutIfNeeded();
        settle();
        touches = std::make_unique<TouchSynthesis>(window, [](const UIEvent& e) { UIApplication::shared()->sendEvent(e); });
    }
    void TearDown() override {
        // The touches hold the window, so they go first; the shared application is replaced after
        // the views are released, and the last drain runs what is still queued before the next
        // test starts.
        touches.reset();
        container.reset();
        window.reset();
        root.reset();
        UIApplication::resetShared();
        RunLoop::main().runUntilIdle();
    }
    void settle() {
        // Each round runs what is queued and then moves the clock half a second, two seconds in
        // all, because finished work may start new timers. The drain after the loop runs what the
        // last step released.
        for (int i = 0; i < 4; ++i) {
            RunLoop::main().runUntilIdle();
            RunLoop::main().advance(0.5);
        }
        RunLoop::main().runUntilIdle();
    }
    // A reference into the live model: gestures write to this object, and reset() here changes
    // what the next gesture starts from.
    TransformationModel& placement() { return *model->overlayImageModel->transformation; }
    // Touches are given in window coordinates, while the tests think in the container's.
    CGPoint inWindow(CGPoint p) { return container->convertTo(p, window.get()); }

    std::shared_ptr<DoubleExpoModel> model;
    std::shared_ptr<DoubleExpoCanvasContainerView> container;
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<UIWindow> window;
    std::unique_ptr<TouchSynthesis> touches;
};

TEST_F(DoubleExposureTest, ANewProjectHasACutOutAndTheOverlayAtIdentityAndFullOpacity) {
    EXPECT_TRUE(model->maskedImageModel);
    EXPECT_EQ(placement().rotation, 0);
    EXPECT_EQ(placement().scale.width, 1);
    EXPECT_EQ(placement().translation.width, 0);
    EXPECT_FLOAT_EQ(model->overlayImageModel->opacity, 1.0f);
    EXPECT_EQ(model->imageSize().width, 200);
    // Inside the person the overlay screens over the photo: no channel gets darker.
    auto picture = container->renderedImage();
    ASSERT_TRUE(picture);
    // Pixel (40, 50) lies in the black half of the mask, so it is person. The overlay adds no red
    // or green, which leaves those at 100 and 60 or more, while blue screens 40 with 200 to about
    // 209.
    const std::uint8_t* person = picture->cgImage()->row(50) + 40 * 4;
    EXPECT_GE(person[0], 100);
    EXPECT_GE(person[1], 60);
    EXPECT_GE(person[2], 200);
}

TEST_F(DoubleExposureTest, DraggingTheDisplayedWidthMovesTwoUnitsAtAnyZoom) {
    for (double zoom : {container->scrollView->minimumZoomScale, 3.0}) {
        container->scrollView->setZoomScale(zoom);
        // Each zoom starts from zero, or the second pass would measure both drags together.
        placement().reset();
        // The width of the 200-pixel photo as shown, in points. At zoom 3 the drag covers 600
        // points and must still give 2, the full width of clip space from -1 to 1.
        const double shown = 200 * zoom;
        const CGPoint start = inWindow({100, 150});
        touches->down({start});
        touches->move({{start.x + 20, start.y}});  // begins the pan; what it reports then is dropped
        for (int i = 1; i <= 4; ++i) touches->move({{start.x + 20 + shown * i / 4, start.y + 0.0}});
        touches->up();
        settle();
        EXPECT_NEAR(placement().translation.width, 2.0, 1e-6) << zoom;
        EXPECT_NEAR(placement().translation.height, 0.0, 1e-6) << zoom;
    }
}

TEST_F(DoubleExposureTest, PinchStopsAtTheScaleLimitsAndAClockwiseTurnDecreasesTheRotation) {
    const CGPoint c = inWindow({200, 150});
    const auto pinch = [&](double from, double to) {
        touches->down({{c.x - from, c.y}, {c.x + from, c.y}});
        // A first small spread of 5% lets the gesture begin; the six equal steps then start from
        // there. For pinch(10, 90) the distance goes from 10.5 to 90 in steps of 13.25.
        touches->move({{c.x - from * 1.05, c.y}, {c.x + from * 1.05, c.y}});
        for (int i = 1; i <= 6; ++i) {
            const double d = from * 1.05 + (to - from * 1.05) * i / 6;
            touches->move({{c.x - d, c.y}, {c.x + d, c.y}});
        }
        touches->up();
        settle();
    };
    // Further pinching past a limit changes nothing; pinching back acts at once.
    for (int i = 0; i < 3; ++i) pinch(10, 90);
    // One pinch spreads the fingers more than eightfold, so the first already passes 5 and the
    // other two push against the limit.
    EXPECT_DOUBLE_EQ(placement().scale.width, 5.0);
    EXPECT_DOUBLE_EQ(placement().scale.height, 5.0);
    // Had the scale gone on growing unseen behind the limit, closing the fingers by a third would
    // still leave it at 5.
    pinch(90, 60);
    EXPECT_LT(placement().scale.width, 5.0);
    for (int i = 0; i < 5; ++i) pinch(90, 10);
    EXPECT_DOUBLE_EQ(placement().scale.width, 0.1);
    placement().reset();
    // A quarter turn clockwise on screen (y grows downward).
    touches->down({{c.x - 50, c.y}, {c.x + 50, c.y}});
    for (int i = 1; i <= 10; ++i) {
        // Ten steps of 9 degrees. The right finger starts at angle 0 and ends straight below the
        // centre, which is clockwise with y growing downward.
        const double a = M_PI / 2 * i / 10;
        touches->move({{c.x - 50 * std::cos(a), c.y - 50 * std::sin(a)}, {c.x + 50 * std::cos(a), c.y + 50 * std::sin(a)}});
    }
    touches->up();
    settle();
    // The range is wide on purpose: the part of the turn made before the gesture is recognised may
    // not be reported, so anything from 1 radian up to the full quarter turn passes.
    EXPECT_LT(placement().rotation, -1.0);
    EXPECT_GT(placement().rotation, -M_PI / 2 - 0.01);
}

TEST_F(DoubleExposureTest, TheRedrawLoopStopsHalfASecondAfterTheLastActionAndWithGesturesOff) {
    EXPECT_EQ(container->displayLink, nullptr);
    container->noteUserAction();
    ASSERT_NE(container->displayLink, nullptr);
    // Just short of the half second; the next step brings the total to 0.55, just past it.
    RunLoop::main().advance(0.45);
    EXPECT_NE(container->displayLink, nullptr);
    RunLoop::main().advance(0.1);
    EXPECT_EQ(container->displayLink, nullptr);
    // Each action starts the half second again.
    container->noteUserAction();
    RunLoop::main().advance(0.4);
    container->noteUserAction();
    // Now 0.8 seconds after the first action but only 0.4 after the second, so the loop survives
    // only if the second one restarted the count.
    RunLoop::main().advance(0.4);
    EXPECT_NE(container->displayLink, nullptr);
    // Gestures off stop the running loop at once; on again restarts it.
    container->setGestureEnabled(false);
    EXPECT_EQ(container->displayLink, nullptr);
    EXPECT_FALSE(container->gestureView->isUserInteractionEnabled());
    container->setGestureEnabled();
    EXPECT_TRUE(container->gestureView->isUserInteractionEnabled());
    EXPECT_NE(container->displayLink, nullptr);
}

TEST(DoubleExpoCanvasContainer, SwitchingGesturesBeforeTheFirstLayoutDoesNothing) {
    // Never added to a window or laid out, so the gesture view does not exist yet and both calls
    // must cope with a null one.
    DoubleExpoCanvasContainerView container(CGRect{{0, 0}, {100, 100}});
    container.setGestureEnabled(true);
    container.setGestureEnabled();
    EXPECT_EQ(container.gestureView, nullptr);
    EXPECT_EQ(container.displayLink, nullptr);
}

// Rows past the list are placeholders: the placeholder picture under a turning spinner, and a
// tap on one warns even online.
TEST_F(DoubleExposureTest, TheChooserShowsAtLeastSixCellsWithPlaceholdersAfterTheLibraryCell) {
    // On a screen of a navigation controller, where the banner finds its place.
    auto screen = std::make_shared<UIViewController>();
    window->setRootViewController(UINavigationController::make(screen));
    auto chooser = std::make_shared<OverlayCollectionView>(CGRect{{0, 0}, {600, 60}});
    chooser->awakeFromNib();
    screen->view()->addSubview(chooser);
    EXPECT_EQ(chooser->numberOfItemsInSection(*chooser, 0), 6);
    // One entry, the null that stands for the library cell, so rows 1 to 5 of the six have no
    // model and show placeholders.
    chooser->setModels({nullptr}, 1);
    chooser->layoutIfNeeded();
    const auto placeholder = UIImage::named("placeholderSmall");
    ASSERT_TRUE(placeholder);
    for (int row = 1; row < 6; ++row) {
        auto cell = std::dynamic_pointer_cast<OverlayCollectionViewCell>(chooser->cellForItem(IndexPath(row, 0)));
        ASSERT_TRUE(cell) << row;
        EXPECT_TRUE(cell->activityView->isAnimating()) << row;
        auto shown = cell->thumb.lock()->image();
        ASSERT_TRUE(shown) << row;
        EXPECT_TRUE(samePixels(*shown->cgImage(), *placeholder->cgImage())) << row;
    }
    // The flag is static and outlives a single test, so it must be down here for the check after
    // the tap to mean anything.
    ASSERT_FALSE(CustomAlertManager::isShowingNoInternetAlert);
    chooser->didSelectItemAt(*chooser, IndexPath(3, 0));
    EXPECT_TRUE(CustomAlertManager::isShowingNoInternetAlert);
    // The refused tap leaves the selection that setModels was given.
    EXPECT_EQ(chooser->lastSelectedCell.item, 1);
    settle();
    settle();

    // Eight entries exceed the minimum of six, so the count now follows the list.
    std::vector<std::shared_ptr<DoubleExpoMetaDataModel>> items(8);
    chooser->setModels(items, 3);
    EXPECT_EQ(chooser->numberOfItemsInSection(*chooser, 0), 8);
    EXPECT_EQ(chooser->lastSelectedCell.item, 3);
}

}  // namespace

namespace {

// Keeps every report in order with its model, so a test can tell no report at all from one with a
// null model, which is what the library cell sends.
class SelectionRecorder : public OverlayCollectionViewDelegate {
public:
    void didSelectOverlay(int row, const std::shared_ptr<ImageModel>& model) override { rows.push_back({row, model}); }
    std::vector<std::pair<int, std::shared_ptr<ImageModel>>> rows;
};

// An overlay file that cannot be read is left alone: no crash, no report, the selection stays.
TEST(OverlayChooser, AnUnreadableOverlayKeepsTheSelection) {
    // BRELLUM_HOME has to be set: getenv gives null otherwise, and a std::string cannot be made
    // from that.
    const std::string folder = std::string(std::getenv("BRELLUM_HOME")) + "/overlays";
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // chooser reads them.
    std::ofstream(folder + "/broken.jpg") << "not a picture";
    // This file is not written here: the entry only gives row 1 something to be selected, and no
    // tap reads it.
    auto good = DoubleExpoMetaDataModel::make(URL::fileURL(folder + "/good.png"), std::string("Sky"));
    auto broken = DoubleExpoMetaDataModel::make(URL::fileURL(folder + "/broken.jpg"), std::string("Sky"));
    // Marked finished so that the tap meets the unreadable file and not an item still being
    // processed.
    good->isProcessingFinished = broken->isProcessingFinished = true;
    auto chooser = std::make_shared<OverlayCollectionView>(CGRect{{0, 0}, {600, 60}});
    chooser->awakeFromNib();
    auto recorder = std::make_shared<SelectionRecorder>();
    chooser->overlayCollectionViewDelegate = recorder;
    chooser->setModels({nullptr, good, broken}, 1);
    chooser->layoutIfNeeded();
    chooser->didSelectItemAt(*chooser, IndexPath(2, 0));
    EXPECT_EQ(chooser->lastSelectedCell.item, 1);
    EXPECT_TRUE(recorder->rows.empty());
    // The library cell always reports, even when nothing else changes.
    chooser->didSelectItemAt(*chooser, IndexPath(0, 0));
    ASSERT_EQ(recorder->rows.size(), 1u);
    EXPECT_EQ(recorder->rows[0].first, 0);
    EXPECT_EQ(recorder->rows[0].second, nullptr);
}

// The cell shows the overlay decoded at the fraction of its size that still covers the cell's
// pixels; the picture handed on when it is chosen is the whole one, read then.
TEST(OverlayChooser, ShowsAnOverlayDecodedAtTheCellsSizeAndChoosesItWhole) {
    const std::string folder = std::string(std::getenv("BRELLUM_HOME")) + "/overlays";
    std::filesystem::create_directories(folder);
    const auto jpeg = CGImageCodec::encodeJPEG(*plain(800, 600, 200, 40, 40)->cgImage(), 0.9);
    std::ofstream(folder + "/large.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg->data()), std::streamsize(jpeg->size()));
    auto item = DoubleExpoMetaDataModel::make(URL::fileURL(folder + "/large.jpg"), std::string("Sky"));
    item->isProcessingFinished = true;
    auto chooser = std::make_shared<OverlayCollectionView>(CGRect{{0, 0}, {600, 60}});
    chooser->awakeFromNib();
    auto recorder = std::make_shared<SelectionRecorder>();
    chooser->overlayCollectionViewDelegate = recorder;
    chooser->setModels({nullptr, item}, 0);
    chooser->layoutIfNeeded();

    // The cell is 60 points high, so this is its side in pixels.
    const double side = 60 * UIScreen::main()->scale();
    // Halves the reduction until the shorter side, 600, covers the cell. At a screen scale of 2
    // the side is 120: 600 / 8 = 75 is too small, 600 / 4 = 150 is enough, so the picture shown is
    // 200 x 150.
    int reduction = 8;
    while (reduction > 1 && 600 / reduction < side) reduction /= 2;
    auto cell = std::dynamic_pointer_cast<OverlayCollectionViewCell>(chooser->cellForItem(IndexPath(1, 0)));
    ASSERT_TRUE(cell);
    const auto shown = cell->thumb.lock()->image();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->size().width, 800 / reduction);
    EXPECT_EQ(shown->size().height, 600 / reduction);
    // Showing the cell must not load the whole picture; the map gets its entry only when the
    // overlay is chosen.
    EXPECT_TRUE(chooser->imageModelMap.empty());

    chooser->didSelectItemAt(*chooser, IndexPath(1, 0));
    ASSERT_EQ(recorder->rows.size(), 1u);
    ASSERT_TRUE(recorder->rows[0].second);
    EXPECT_EQ(recorder->rows[0].second->image->size().width, 800);
    // The map holds the same object the delegate received, not a second reading of the file.
    EXPECT_EQ(chooser->imageModelMap.at(item), recorder->rows[0].second);
    // Shown again, the cell keeps the small picture it read once.
    chooser->reloadData();
    chooser->layoutIfNeeded();
    // Fetched again, since a reload may put another cell in this row.
    cell = std::dynamic_pointer_cast<OverlayCollectionViewCell>(chooser->cellForItem(IndexPath(1, 0)));
    // Compares pointers: the same image object means the file was not decoded a second time.
    EXPECT_EQ(cell->thumb.lock()->image(), shown);
}

}  // namespace
