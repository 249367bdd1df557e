// The application as a new user meets it, in a window on a private X server: onboarding with
// its videos, the landing screen, photo access and the library, the editor, a stroke that
// removes an object, a lasso that removes another, a pan of the zoomed picture, and saving a copy. Every click goes through the display server; a
// screenshot of each screen is kept in screens/ beside the test. Skipped without Xvfb.
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreGraphics/CGImageCodec.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIApplicationMain.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIWindow.h"
#include "Src/Landing/NewLandingViewController.h"
#include "Src/Landing/OnboardingCollectionViewCell.h"
#include "Src/Landing/OnboardingViewController.h"
#include "Src/Landing/QuelmoravintCell.h"
#include "Src/ObjectRemoval/CanvasPanelView.h"
#include "Src/ObjectRemoval/EditingViewController.h"
#include "Src/ObjectRemoval/MTKDrawingView.h"
#include "Src/ObjectRemoval/UndoRedoWrapper.h"
#include "tests/EndToEnd/WindowSession.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The library picture as stored: landscape pixels with an EXIF tag that turns them upright.
constexpr int kStoredWidth = 2600, kStoredHeight = 1300, kObjectSide = 40;
// The same picture in the editor: upright and 2048 on its longer side, the object at its centre.
const CGSize kEditorSize{1024, 2048};
const CGRect kObjectCore{{504, 1016}, {16, 16}};
// A second object lower down, for the lasso: stored at (1950, 650), upright at (512, 1536).
const CGRect kSecondObjectCore{{504, 1528}, {16, 16}};
constexpr int kSecondStoredX = 1950;

// An EXIF block whose only tag is orientation 6 (rotate a quarter turn clockwise to show).
const std::vector<std::uint8_t> kExifRightTop = {
    0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,
    0x00, 0x01, 0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x06, 0x00, 0x00, 0, 0, 0, 0};

// A plain light picture with a small dark square in the middle, as a JPEG lying on its side.
void writeLibraryPicture(const fs::path& path) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kStoredWidth) * kStoredHeight * 4, 205);
    for (int y = 0; y < kStoredHeight; ++y) {
        for (int x = 0; x < kStoredWidth; ++x) {
            std::uint8_t* pixel = &rgba[(static_cast<std::size_t>(y) * kStoredWidth + x) * 4];
            const bool inRow = std::abs(y - kStoredHeight / 2) < kObjectSide / 2;
            if (inRow && (std::abs(x - kStoredWidth / 2) < kObjectSide / 2 || std::abs(x - kSecondStoredX) < kObjectSide / 2))
                pixel[0] = pixel[1] = pixel[2] = 20;
            pixel[3] = 255;
        }
    }
    auto jpeg = CGImageCodec::encodeJPEG(*CGImage::create(kStoredWidth, kStoredHeight, std::move(rgba)), 0.9);
    ASSERT_TRUE(jpeg);
    jpeg->insert(jpeg->begin() + 2, kExifRightTop.begin(), kExifRightTop.end());
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
}

double meanBrightness(const CGImage& image, const CGRect& rect) {
    double sum = 0;
    int count = 0;
    for (int y = static_cast<int>(rect.origin.y); y < static_cast<int>(rect.origin.y + rect.size.height); ++y) {
        for (int x = static_cast<int>(rect.origin.x); x < static_cast<int>(rect.origin.x + rect.size.width); ++x) {
            if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) continue;
            const std::uint8_t* pixel = image.row(y) + x * 4;
            sum += (pixel[0] + pixel[1] + pixel[2]) / 3.0;
            ++count;
        }
    }
    return count ? sum / count : -1;
}

class FirstLaunchTest : public WindowSession {
protected:
    void prepareLibrary(const fs::path& folder) override { writeLibraryPicture(folder / "object.jpg"); }
};

TEST_F(FirstLaunchTest, OnboardingLandingPickerEditorRemovalAndSavedCopy) {
    std::vector<Step> steps;
    // Onboarding with its page video playing; the close button finishes it, or on the last
    // page (where the close button hides) the next button. Pages turn by themselves when
    // their video ends, so the button is chosen at the moment of the click.
    const auto finishOnboarding = [this] {
        auto onboarding = visible<OnboardingViewController>();
        if (!onboarding) return;
        auto close = onboarding->closeButton.lock();
        click(close && !close->isHidden() ? close : onboarding->nextButton.lock());
    };
    // A page video must have played; on a loaded machine the pages may all have played
    // through before the screen has settled, so playing once is enough.
    auto videoPlayed = std::make_shared<bool>(false);
    steps.push_back({"01-onboarding",
                     [videoPlayed] {
                         auto onboarding = visible<OnboardingViewController>();
                         auto root = viewOf(onboarding);
                         if (!root || !onboarding->closeButton.lock()) return false;
                         *videoPlayed = *videoPlayed ||
                                        findView<OnboardingCollectionViewCell>(root, [](OnboardingCollectionViewCell& cell) {
                                            auto player = cell.videoPlayerView.lock();
                                            return player && player->isPlayerActive;
                                        }) != nullptr;
                         return *videoPlayed;
                     },
                     finishOnboarding, 5});
    // The landing screen; photo access is not yet decided when its first tile is tapped.
    steps.push_back({"02-landing",
                     [] { return findView<QuelmoravintCell>(viewOf(visible<NewLandingViewController>())) != nullptr; },
                     [this] {
                         EXPECT_EQ(PHPhotoLibrary::authorizationStatus(), PHAuthorizationStatus::notDetermined);
                         click(findView<QuelmoravintCell>(viewOf(visible<NewLandingViewController>())));
                     },
                     kSettleTurns, finishOnboarding});
    // Access was asked for and granted; the library shows our one picture.
    steps.push_back({"03-photo-library", [] { return firstLibraryPicture() != nullptr; },
                     [this] {
                         EXPECT_EQ(PHPhotoLibrary::authorizationStatus(), PHAuthorizationStatus::authorized);
                         click(firstLibraryPicture());
                     }});
    // The editor with the picture upright and scaled; the quick stroke crosses the object.
    const auto editor = [] { return visible<EditingViewController>(); };
    const auto canvas = [editor] { return editor()->containerView.lock()->drawingView; };
    const auto strokePoint = [this, canvas](double t) {
        const CGFloat y = kObjectCore.origin.y + kObjectCore.size.height / 2;
        return onScreen(canvas(), CGPoint{kObjectCore.origin.x - 150 + t * (kObjectCore.size.width + 300), y});
    };
    steps.push_back({"04-editor",
                     [editor] {
                         auto screen = editor();
                         auto panel = screen && viewOf(screen) ? screen->containerView.lock() : nullptr;
                         return panel && panel->drawingView && screen->originalImage && !screen->isRemovalRunning();
                     },
                     [this, editor, canvas, strokePoint] {
                         EXPECT_EQ(editor()->originalImage->size().width, kEditorSize.width);
                         EXPECT_EQ(editor()->originalImage->size().height, kEditorSize.height);
                         EXPECT_LT(meanBrightness(*canvas()->exportImageAndMask().first->cgImage(), kObjectCore), 60);
                         server_->press(strokePoint(0));
                     }});
    for (int step = 1; step <= 10; ++step)
        steps.push_back({"", [] { return true; }, [this, strokePoint, step] { server_->moveTo(strokePoint(step / 10.0)); }, 1});
    steps.push_back({"", [] { return true; }, [this, strokePoint] { server_->release(strokePoint(1)); }, 1});
    // The object is gone; the lasso tool next.
    steps.push_back({"05-object-removed",
                     [editor] {
                         auto screen = editor();
                         return screen && screen->undoRedoWrapper && screen->undoRedoWrapper->canUndo() &&
                                !screen->isRemovalRunning();
                     },
                     [this, editor, canvas] {
                         EXPECT_GT(meanBrightness(*canvas()->exportImageAndMask().first->cgImage(), kObjectCore), 120);
                         EXPECT_LT(meanBrightness(*canvas()->exportImageAndMask().first->cgImage(), kSecondObjectCore), 60);
                         click(editor()->lassoButton.lock());
                     }});
    // A loop around the second object, traced in 24 moves; apply removes what it encloses.
    const auto loopPoint = [this, canvas](int i) {
        const double angle = 2 * M_PI * i / 24;
        const CGPoint centre{kSecondObjectCore.midX(), kSecondObjectCore.midY()};
        return onScreen(canvas(), CGPoint{centre.x + 110 * std::cos(angle), centre.y + 110 * std::sin(angle)});
    };
    steps.push_back({"", [editor] { return editor() && editor()->currentlySelectedOperation == OperationType::lasso; },
                     [this, loopPoint] { server_->press(loopPoint(0)); }});
    for (int i = 1; i <= 24; ++i)
        steps.push_back({"", [] { return true; }, [this, loopPoint, i] { server_->moveTo(loopPoint(i)); }, 1});
    steps.push_back({"", [] { return true; }, [this, loopPoint] { server_->release(loopPoint(24)); }, 1});
    steps.push_back({"06-lasso-marked", [editor] { return editor() && !editor()->isMaskEmpty(); },
                     [this, editor, canvas] {
                         const auto mask = canvas()->exportImageAndMask().second;
                         EXPECT_GT(meanBrightness(*mask->cgImage(), kSecondObjectCore), 200) << "the loop's inside is marked";
                         EXPECT_LT(meanBrightness(*mask->cgImage(), kObjectCore), 10) << "outside the loop nothing is";
                         click(editor()->applyButton.lock());
                     }});
    // Zoomed in with Ctrl and the wheel over the removed object...
    const auto scroll = [editor] { return editor()->containerView.lock()->scrollView; };
    auto fitScale = std::make_shared<CGFloat>(0);
    steps.push_back({"07-lasso-removed",
                     [editor, canvas] {
                         auto screen = editor();  // none while the progress screen is up
                         return screen && !screen->isRemovalRunning() && screen->isMaskEmpty() &&
                                meanBrightness(*canvas()->exportImageAndMask().first->cgImage(), kSecondObjectCore) > 120;
                     },
                     [this, canvas, scroll, fitScale] {
                         *fitScale = scroll()->zoomScale();
                         server_->holdControl(true);
                         server_->wheel(onScreen(canvas(), CGPoint{kSecondObjectCore.midX(), kSecondObjectCore.midY()}), 8);
                     }});
    // ...then a Ctrl drag moves the zoomed picture with the two fingers.
    auto offsetBefore = std::make_shared<CGPoint>();
    const auto panPoint = [this, editor](int i) {
        return onScreen(editor()->containerView.lock(), CGPoint{150 + 10.0 * i, 200 + 8.0 * i});
    };
    steps.push_back({"08-zoomed",
                     [scroll, fitScale] { return !scroll()->isZooming() && scroll()->zoomScale() > *fitScale * 1.5; },
                     [this, scroll, offsetBefore, panPoint] {
                         *offsetBefore = scroll()->contentOffset();
                         server_->press(panPoint(0));
                     }});
    for (int i = 1; i <= 10; ++i)
        steps.push_back({"", [] { return true; }, [this, panPoint, i] { server_->moveTo(panPoint(i)); }, 1});
    steps.push_back({"", [] { return true; },
                     [this, panPoint] {
                         server_->release(panPoint(10));
                         server_->holdControl(false);
                     },
                     1});
    steps.push_back({"09-panned",
                     [scroll, offsetBefore] { return !scroll()->isZooming() && scroll()->contentOffset() != *offsetBefore; },
                     [this, editor, scroll, offsetBefore] {
                         // The content followed the fingers (less the few points the pinch needs to begin).
                         const CGPoint moved{offsetBefore->x - scroll()->contentOffset().x,
                                             offsetBefore->y - scroll()->contentOffset().y};
                         EXPECT_GT(moved.x, 50);
                         EXPECT_LE(moved.x, 100.5);
                         EXPECT_GT(moved.y, 40);
                         EXPECT_LE(moved.y, 80.5);
                         EXPECT_TRUE(editor()->isMaskEmpty()) << "two fingers paint nothing";
                         click(editor()->saveButton.lock());
                     }});
    chooseSaveAsCopy(steps, "10-export-sheet");
    waitForSaveSuccess(steps, "11-save-success", 2);
    play(std::move(steps));

    for (const char* name : {"01-onboarding", "02-landing", "03-photo-library", "04-editor", "05-object-removed",
                             "06-lasso-marked", "07-lasso-removed", "08-zoomed", "09-panned", "10-export-sheet",
                             "11-save-success"})
        EXPECT_TRUE(fs::exists(screens_ / (std::string(name) + ".png"))) << name;
}

}  // namespace
