/*
 * Runs the change-background screen in a window of its own, with a library folder per test, forced
 * connectivity and a manual clock. SetUp prepares only these surroundings; a test then calls open,
 * which builds the screen, pushes it on a navigation controller and lets layout and queued work
 * finish. The helpers make pictures and catalogue items on disk and read back cells, alerts and
 * log lines. Time moves only through settle, so a test has to call it before checking anything
 * that is queued or timed. TearDown takes everything down in order and removes the global hooks.
 */
#include "tests/ChangeBackground/BackgroundScreenFixture.h"

#include "Platform/Cloud/CloudServices.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreGraphics/CGImageCodec.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/Reachability/Reachability.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIStoryboard.h"
#include "Platform/UIKit/UIWindow.h"
#include "Src/BackgroundErase/ChangeBackground/CustomCell.h"
#include "Src/Services/DataManager.h"
#include "Src/Services/RemoveBackgroundMetaDataModel.h"
#include "tests/Inference/InferenceTestSupport.h"
#include "tests/Support/SamplePhotos.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

void BackgroundScreenFixture::SetUp() {
    RunLoop::main().useManualClock(true);
    // The observer captures this fixture, so it must be removed before the fixture is destroyed;
    // TearDown does that.
    Log::setObserver([this](const std::string& line) { lines.push_back(line); });
    // BRELLUM_HOME must be set in the environment. The folder is named after the test without its
    // suite, so tests on this fixture need names that differ across suites.
    folder = std::string(std::getenv("BRELLUM_HOME")) + "/" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(folder + "/Library");
    PHPhotoLibrary::resetSharedForTesting(folder + "/Library");
    Reachability::forceConnection(Reachability::Connection::wifi);
    // The configuration outlives a single test, so only the first one to get here sets it.
    if (!CloudServices::isConfigured())
        CloudServices::configure(
            *CloudOptions::fromDictionary({{CloudOptions::databaseURLKey, "Catalogue/catalogue.json"}}));
    DataManager::resetForTesting();
}

// Settles first, while the screen still exists to receive its pending work. The touches go before
// the window they were built on, and the last drain runs what the release itself queued. The
// connection and the log observer are global and are put back at the end.
void BackgroundScreenFixture::TearDown() {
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

std::shared_ptr<BackgroundEditingViewController> BackgroundScreenFixture::make(const UIImageRef& picture) {
    auto made = UIStoryboard::make("Background")
                    ->instantiateViewController<BackgroundEditingViewController>("BackgroundEditingViewController");
    // The null means that the picture comes without a library asset.
    made->setInputImage(picture, nullptr);
    return made;
}

// Needs SetUp to have run. The first settle finishes the work that showing the screen queued, the
// second what the layout pass queued. The touch helper comes last, once the window is laid out.
void BackgroundScreenFixture::open(const UIImageRef& picture) {
    screen = make(picture);
    auto scene = UIApplication::shared()->connectWindowScene();
    window = UIWindow::make(scene);
    // Pushed over a landing stand-in, as the application does, so that closing pops it.
    navigation = UINavigationController::make(std::make_shared<UIViewController>());
    window->setRootViewController(navigation);
    navigation->pushViewController(screen, false);
    window->makeKeyAndVisible();
    UIApplication::shared()->becomeActive();
    settle();
    window->layoutIfNeeded();
    settle();
    touches = std::make_unique<TouchSynthesis>(window,
                                               [](const UIEvent& event) { UIApplication::shared()->sendEvent(event); });
}

UIImageRef BackgroundScreenFixture::portrait(int width, int height) {
    return pictureFromRGBA(personPhotoRGBA(width, height));
}

UIImageRef BackgroundScreenFixture::plain(int width, int height) {
    // cv::Mat takes rows before columns, so the height comes first. The fourth channel is 255,
    // which makes the picture opaque.
    return pictureFromRGBA(cv::Mat(height, width, CV_8UC4, cv::Scalar(30, 90, 160, 255)));
}

// Each picture is one pixel wider than the last, so a test can recognise an item by its width: the
// first is 40 by 30, the second 41 by 30. File names count from 1, and a count of 0 gives an empty
// list.
std::vector<std::shared_ptr<RemoveBackgroundMetaDataModel>> BackgroundScreenFixture::itemsOnDisk(
    const std::string& category, int count) {
    std::vector<std::shared_ptr<RemoveBackgroundMetaDataModel>> items;
    for (int i = 0; i < count; ++i) {
        const std::string path = folder + "/" + category + "_" + std::to_string(i + 1) + ".png";
        auto png = CGImageCodec::encodePNG(*plain(40 + i, 30)->cgImage());
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before an item refers to it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
        items.push_back(RemoveBackgroundMetaDataModel::make(URL::fileURL(path), category));
    }
    return items;
}

// IndexPath takes the row first and the section second. The result is null when the cell is not a
// CustomCell.
std::shared_ptr<CustomCell> BackgroundScreenFixture::cellAt(int row) const {
    auto picker = screen->backgroundCollectionView.lock();
    return std::dynamic_pointer_cast<CustomCell>(picker->cellForItem(IndexPath{row, 0}));
}

bool BackgroundScreenFixture::isBundlePicture(const UIImageRef& picture, const std::string& name) {
    auto bundled = UIImage::named(name);
    if (!picture || !bundled || !picture->cgImage() || !bundled->cgImage()) return false;
    const CGImage& a = *picture->cgImage();
    const CGImage& b = *bundled->cgImage();
    // The sizes and row lengths are compared first, because std::equal reads as many bytes from
    // the second picture as the first one has. Every byte has to match, so a rescaled copy does
    // not count.
    return a.width() == b.width() && a.height() == b.height() && a.bytesPerRow() == b.bytesPerRow() &&
           std::equal(a.data(), a.data() + a.bytesPerRow() * std::size_t(a.height()), b.data());
}

// Alternates between draining the queue and moving the clock on by 1.0, five times, so that work
// started by one timer can set another that still fires. The last drain picks up what the final
// step released.
void BackgroundScreenFixture::settle() {
    for (int i = 0; i < 5; ++i) {
        RunLoop::main().runUntilIdle();
        RunLoop::main().advance(1.0);
    }
    RunLoop::main().runUntilIdle();
}

// Asks the screen first and then its navigation controller, since either may be the one
// presenting. Anything other than an alert gives null.
std::shared_ptr<UIAlertController> BackgroundScreenFixture::presentedAlert() const {
    auto shown = screen->presentedViewController();
    if (!shown && navigation) shown = navigation->presentedViewController();
    return std::dynamic_pointer_cast<UIAlertController>(shown);
}

// Matches whole lines, not parts of them, among those logged since SetUp.
bool BackgroundScreenFixture::printed(const std::string& line) const {
    for (const auto& l : lines)
        if (l == line) return true;
    return false;
}
