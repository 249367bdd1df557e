/*
 * Brings up the object-removal screen in a real window and drives it by synthetic touches, with
 * time under the test's control. SetUp resets what the process shares, such as stored settings,
 * photo library, connection and log; open then builds the screen and the touch source, and the
 * touch helpers need both. Strokes are given in picture points, converted to the window and sent
 * through the application's event dispatch. Each gesture ends in settle, which runs the queue and
 * moves the manual clock, so tests can read the outcome straight away. The picture helpers measure
 * brightness and differences on raw four-byte pixels.
 */
#include "EditingScreenFixture.h"

#include "../Support/TouchSynthesis.h"
#include "Platform/Cloud/CloudServices.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Photos/PHImageManager.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/Reachability/Reachability.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Platform/UIKit/UIWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

void EditingScreenFixture::SetUp() {
    RunLoop::main().useManualClock(true);
    // The observer holds this fixture, so TearDown has to take it off before the fixture goes.
    Log::setObserver([this](const std::string& line) { lines.push_back(line); });
    auto defaults = UserDefaults::standard();
    // Settings outlive a test within the process; a DefaultInpaintingMode left by one test would
    // otherwise reach the next.
    for (const auto& entry : defaults->dictionaryRepresentation()) defaults->removeObject(entry.first);
    // BRELLUM_HOME must be set, as a std::string cannot be built from a null pointer. The test's
    // name in the path keeps the library folders of different tests apart.
    libraryFolder = std::string(std::getenv("BRELLUM_HOME")) + "/Library-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(libraryFolder);
    PHPhotoLibrary::resetSharedForTesting(libraryFolder);
    Reachability::forceConnection(Reachability::Connection::wifi);
    // The catalogue shipped in the bundle, as the application is set up by default.
    if (!CloudServices::isConfigured())
        CloudServices::configure(*CloudOptions::fromDictionary({{CloudOptions::databaseURLKey, "Catalogue/catalogue.json"}}));
    UIImpactFeedbackGenerator::clearRecordedImpacts();
}

// Queued work finishes first, while the screen it may use still exists. The touch source goes
// before the window it sends to, and the second run of the loop drains what the release itself
// queued. The log observer is removed last, so lines logged during the teardown still have
// somewhere to go.
void EditingScreenFixture::TearDown() {
    settle();
    touches.reset();
    window.reset();
    navigation.reset();
    screen.reset();
    UIApplication::resetShared();
    RunLoop::main().runUntilIdle();
    Reachability::forceConnection(std::nullopt);
    Log::setObserver(nullptr);
}

// The square's place is fixed whatever the size, so the picture must be at least 126 x 96 to hold
// all of it.
UIImageRef EditingScreenFixture::pictureWithObject(int kWidth, int kHeight) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * kWidth + x) * 4];
            // A soft, even texture around the object, so that the fill has something to copy.
            const bool object = x >= 114 && x < 126 && y >= 84 && y < 96;
            // The tone stays between 170 and 210, so taking off 30 or 60 leaves at least 110 and
            // no byte wraps. At x 0, y 0 the sine is 0, the tone 190 and the pixel 190, 160, 130.
            const auto tone = static_cast<std::uint8_t>(190 + 20 * std::sin(x * 0.7) * std::cos(y * 0.6));
            p[0] = object ? 10 : tone;
            p[1] = object ? 10 : static_cast<std::uint8_t>(tone - 30);
            p[2] = object ? 10 : static_cast<std::uint8_t>(tone - 60);
            p[3] = 255;
        }
    }
    auto image = CGImage::create(kWidth, kHeight, std::move(pixels));
    return UIImage::create(image);
}

// Coordinates are cut to whole pixels and the far edges are left out. Nothing is clipped, so the
// area must lie inside the picture; an empty area gives 0.
double EditingScreenFixture::meanBrightness(const UIImage& picture, const CGRect& area) {
    const auto& image = *picture.cgImage();
    double sum = 0;
    int count = 0;
    for (int y = static_cast<int>(area.minY()); y < static_cast<int>(area.maxY()); ++y) {
        for (int x = static_cast<int>(area.minX()); x < static_cast<int>(area.maxX()); ++x) {
            const std::uint8_t* p = image.row(y) + x * 4;
            sum += (p[0] + p[1] + p[2]) / 3.0;
            ++count;
        }
    }
    return count ? sum / count : 0;
}

double EditingScreenFixture::meanDifference(const UIImage& a, const UIImage& b, const CGRect& area) {
    double sum = 0;
    int count = 0;
    for (int y = static_cast<int>(area.minY()); y < static_cast<int>(area.maxY()); ++y) {
        for (int x = static_cast<int>(area.minX()); x < static_cast<int>(area.maxX()); ++x) {
            for (int c = 0; c < 3; ++c)
                sum += std::abs(a.cgImage()->row(y)[x * 4 + c] - b.cgImage()->row(y)[x * 4 + c]);
            // Counting three per pixel makes the result a mean per colour byte: a pixel that
            // differs by 3, 0 and 0 adds 3 to the sum and 1 to the mean of that pixel. Alpha is
            // not compared.
            count += 3;
        }
    }
    return count ? sum / count : 0;
}

int EditingScreenFixture::largestDifference(const UIImage& a, const UIImage& b) {
    const auto& left = *a.cgImage();
    const auto& right = *b.cgImage();
    // A size mismatch fails the test without stopping it, so the loops below keep to the part both
    // pictures have.
    EXPECT_EQ(left.width(), right.width());
    EXPECT_EQ(left.height(), right.height());
    int largest = 0;
    for (int y = 0; y < std::min(left.height(), right.height()); ++y)
        for (int x = 0; x < std::min(left.width(), right.width()); ++x)
            for (int c = 0; c < 3; ++c)
                largest = std::max(largest, std::abs(left.row(y)[x * 4 + c] - right.row(y)[x * 4 + c]));
    return largest;
}

UIImageRef EditingScreenFixture::libraryPicture(const PHAsset& asset) {
    PHImageRequestOptions options;
    // The handler writes to a local by reference, so it has to run before requestImage returns.
    // The result stays null if no picture is delivered.
    options.isSynchronous = true;
    UIImageRef shown;
    PHImageManager::defaultManager().requestImage(asset, PHImageManagerMaximumSize, PHImageContentMode::aspectFit,
                                                  options,
                                                  [&](UIImageRef image, const PHImageResultInfo&) { shown = image; });
    return shown;
}

void EditingScreenFixture::open(const UIImageRef& picture, const std::shared_ptr<PHAsset>& asset) {
    screen = UIStoryboard::make("Editing")->instantiateViewController<EditingViewController>("EditingViewController");
    // The picture is handed over before the window shows the screen, so it is there when the view
    // is set up.
    screen->setInputImage(picture, asset);
    auto scene = UIApplication::shared()->connectWindowScene();
    window = UIWindow::make(scene);
    navigation = UINavigationController::make(screen);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    UIApplication::shared()->becomeActive();
    // One settle before the layout and one after it, so that work queued by either is done before
    // a point is converted or a touch sent.
    settle();
    window->layoutIfNeeded();
    settle();
    touches = std::make_unique<TouchSynthesis>(window, [this](const UIEvent& event) {
        UIApplication::shared()->sendEvent(event);
    });
}

CGPoint EditingScreenFixture::windowPoint(const CGPoint& picturePoint) const {
    // Picture points are taken as the canvas's own coordinates; the conversion accounts for where
    // the canvas lies in the window.
    auto canvas = screen->containerView.lock()->drawingView;
    return canvas->convertTo(picturePoint, window.get());
}

void EditingScreenFixture::stroke(const std::vector<CGPoint>& picturePoints) {
    // Every point is converted before the finger goes down, so the path does not shift if the
    // canvas moves during the drag. At least one point is needed.
    std::vector<CGPoint> points;
    for (const auto& p : picturePoints) points.push_back(windowPoint(p));
    touches->down({points.front()});
    for (std::size_t i = 1; i < points.size(); ++i) {
        // Several steps per leg: the pan needs to pass its threshold first.
        for (int step = 1; step <= 4; ++step) {
            // The steps fall at 0.25, 0.5, 0.75 and 1, so each leg ends exactly on its point. From
            // x 108 to 132 they come at 114, 120, 126 and 132.
            const CGFloat t = step / 4.0;
            touches->move({{points[i - 1].x + (points[i].x - points[i - 1].x) * t,
                            points[i - 1].y + (points[i].y - points[i - 1].y) * t}});
        }
    }
    touches->up();
    settle();
}

void EditingScreenFixture::tap(const std::shared_ptr<UIView>& view) {
    touches->tap(view->convertTo(CGPoint{view->bounds().size.width / 2, view->bounds().size.height / 2}, window.get()));
    settle();
}

// Work that a timer queues is run in the next round, and the last call runs what the fifth advance
// released. The clock moves on by 5 in all, so longer waits need repeated calls.
void EditingScreenFixture::settle() {
    for (int i = 0; i < 5; ++i) {
        RunLoop::main().runUntilIdle();
        RunLoop::main().advance(1.0);
    }
    RunLoop::main().runUntilIdle();
}

// Alerts may hang on the screen or on its navigation controller, and the screen's own comes first.
// Anything else presented there, such as a sheet, gives null through the cast.
std::shared_ptr<UIAlertController> EditingScreenFixture::presentedAlert() const {
    auto shown = screen->presentedViewController();
    if (!shown && navigation) shown = navigation->presentedViewController();
    return std::dynamic_pointer_cast<UIAlertController>(shown);
}

// Matches whole lines exactly, among those logged since SetUp.
bool EditingScreenFixture::printed(const std::string& line) const {
    for (const auto& l : lines)
        if (l == line) return true;
    return false;
}
