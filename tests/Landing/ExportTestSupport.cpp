/*
 * Builds and takes down the application state around an export test, and offers lookups into what
 * the tested code left behind. SetUp clears the shared application, defaults and review state,
 * points the photo library at a folder named after the running test, and then shows an editor
 * inside a key window. The lookups read that editor's presented controller and subviews, or the
 * log lines gathered since SetUp.
 */
#include "ExportTestSupport.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/StoreKit/SKStoreReviewController.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScene.h"
#include "Platform/UIKit/UIWindow.h"
#include "Src/Shell/SaveSuccessView.h"

#include <algorithm>
#include <mutex>

namespace {
// Guards ExportTest::lines between the log observer and printed(). Being at file scope, it can be
// locked from the const printed() without a mutable member.
std::mutex linesMutex;
}

void ExportTest::SetUp() {
    // The lambda keeps a raw pointer to the fixture, so TearDown has to remove the observer before
    // the fixture is destroyed.
    Log::setObserver([this](const std::string& line) {
        std::lock_guard<std::mutex> lock(linesMutex);
        lines.push_back(line);
    });
    UIApplication::resetShared();
    UserDefaults::resetForTesting();
    auto defaults = UserDefaults::standard();
    for (const auto& entry : defaults->dictionaryRepresentation()) defaults->removeObject(entry.first);
    SKStoreReviewController::resetForTesting();

    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test name together keep the pictures of two tests apart: suite A with test B gets
    // "/Pictures-A-B" under the home directory.
    libraryFolder = FileManager::defaultManager().homeDirectory() + "/Pictures-" + test->test_suite_name() + "-" + test->name();
    FileManager::defaultManager().createDirectory(libraryFolder, true);
    PHPhotoLibrary::setAuthorizationStatusForTesting(std::nullopt);
    PHPhotoLibrary::resetSharedForTesting(libraryFolder);

    editor = std::make_shared<ExportTestEditor>();
    window_ = UIWindow::make(UIApplication::shared()->connectWindowScene());
    window_->setRootViewController(UINavigationController::make(editor));
    window_->makeKeyAndVisible();
    UIApplication::shared()->becomeActive();
    RunLoop::main().runUntilIdle();
}

void ExportTest::TearDown() {
    // Lets delayed work of up to five seconds run while the window and the editor still exist.
    RunLoop::main().advance(5);
    window_.reset();
    editor.reset();
    UIApplication::resetShared();
    RunLoop::main().runUntilIdle();
    PHPhotoLibrary::setAuthorizationStatusForTesting(std::nullopt);
    // Removed last, so that lines logged by the steps above still reach a living fixture.
    Log::setObserver(nullptr);
}

std::shared_ptr<UIAlertController> ExportTest::presentedAlert() const {
    return std::dynamic_pointer_cast<UIAlertController>(editor->presentedViewController());
}

// Looks at the direct subviews and returns the first card, or null when there is none.
std::shared_ptr<SaveSuccessView> ExportTest::successCard() const {
    for (const auto& view : editor->view()->subviews()) {
        if (auto card = std::dynamic_pointer_cast<SaveSuccessView>(view)) return card;
    }
    return nullptr;
}

// Matches a whole line, not a part of one.
bool ExportTest::printed(const std::string& line) const {
    std::lock_guard<std::mutex> lock(linesMutex);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

UIImageRef ExportTest::solidImage(int width, int height, std::uint8_t red) {
    // The cast comes first so that the product is computed in size_t. A 2 by 1 image with red 200
    // becomes 200, 0, 0, 255 twice: red at byte 0, opaque alpha at byte 3.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = red;
        pixels[i + 3] = 255;
    }
    return UIImage::create(CGImage::create(width, height, std::move(pixels)));
}

// The panel must still be alive, because the locked pointer is used at once. An unknown title
// gives null.
std::shared_ptr<UIButton> ExportTest::panelButton(const std::weak_ptr<UIView>& panel, const std::string& title) {
    for (const auto& view : panel.lock()->subviews()) {
        auto candidate = std::dynamic_pointer_cast<UIButton>(view);
        if (candidate && candidate->title(UIControlStateNormal) == title) return candidate;
    }
    return nullptr;
}
