/*
 * Runs the application inside the test process and steers it from its own main run loop. Steps are
 * collected first, openFromLanding adding the ones common to the editors, and nothing happens
 * until play starts the application and polls them in order. Conditions read the live view tree
 * directly, while presses and screenshots go through the display server, so each click is aimed by
 * turning view coordinates into screen coordinates. SetUp must come first, because it creates that
 * server and sets the environment before the application starts.
 */
#include "tests/EndToEnd/EditorWindowHarness.h"

#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/UIKit/UIApplicationMain.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UICollectionView.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Src/Landing/NewLandingCVCell.h"
#include "Src/Landing/NewLandingViewController.h"
#include "Src/Landing/OnboardingViewController.h"

#include <stdlib.h>

namespace fs = std::filesystem;

namespace windowtest {

namespace {
// The time limit is per step, not for the whole run: play renews it after each action. At this
// poll interval the default 20 settle turns take about 1 on the same clock, far below the limit.
constexpr double kScreenTimeout = 90;
constexpr double kPollInterval = 0.05;
}  // namespace

std::shared_ptr<UIViewController> visibleController() {
    auto window = UIWindow::keyWindow();
    auto controller = window ? window->rootViewController() : nullptr;
    while (controller) {
        // The container is swapped for its top controller before looking for a presented one. The
        // loop then repeats on what was presented, so a navigation controller shown modally is
        // unwrapped too.
        if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(controller))
            if (auto top = navigation->topViewController()) controller = top;
        auto presented = controller->presentedViewController();
        if (!presented) break;
        controller = presented;
    }
    return controller;
}

std::shared_ptr<UIView> viewOf(const std::shared_ptr<UIViewController>& controller) {
    // isViewLoaded is asked before view(), because in UIKit reading the view of an unloaded
    // controller would load it, and a polling check must not change what it watches.
    return controller && controller->isViewLoaded() && controller->view()->window() ? controller->view() : nullptr;
}

void EditorWindowTest::SetUp() {
    const std::string binary = DisplayServer::find("Xvfb");
    if (binary.empty()) GTEST_SKIP() << "Xvfb is not installed: the window cannot be tried on a display server";
    server_ = std::make_unique<DisplayServer>(binary);
    ASSERT_FALSE(server_->name().empty()) << "Xvfb did not start";
    ASSERT_TRUE(server_->connect());
    setenv("DISPLAY", server_->name().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("BRELLUM_HEADLESS");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    library_ = fs::path(getenv("BRELLUM_HOME")) / "Pictures";
    fs::create_directories(library_);
    // The pictures are written before the shared library is reset onto this folder below, so they
    // are already on disk when it is pointed there.
    writeLibrary(library_);
    setenv("BRELLUM_PHOTO_LIBRARY", library_.c_str(), 1);
    setenv("BRELLUM_PHOTO_ACCESS", "authorized", 1);
    PHPhotoLibrary::setAuthorizationStatusForTesting(std::nullopt);
    PHPhotoLibrary::resetSharedForTesting(library_.string());
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Beside the first-launch test's screens/, which that test empties when it starts.
    screens_ = fs::current_path() / "editor-screens" / info->name();
    // Removes the pictures of an earlier run, so the folder holds just the screens this run
    // reached.
    fs::remove_all(screens_);
    fs::create_directories(screens_);
    RunLoop::main().useManualClock(false);
}

// GoogleTest calls this even when SetUp skipped the test, when server_ may still be null, so it
// touches only the run loop.
void EditorWindowTest::TearDown() { RunLoop::main().useManualClock(true); }

// Goes from view to window to screen. A 100 by 40 view without a local point gives (50, 20);
// placed unscaled at (10, 300) in a window whose frame starts at (5, 5), it yields (65, 325).
CGPoint EditorWindowTest::onScreen(const std::shared_ptr<UIView>& view, std::optional<CGPoint> local) const {
    const CGRect bounds = view->bounds();
    const CGPoint point = local.value_or(CGPoint{bounds.size.width / 2, bounds.size.height / 2});
    const CGPoint inWindow = view->convertTo(point, UIWindow::keyWindow().get());
    const CGRect window = server_->windowFrame("Brellum");
    return {window.origin.x + inWindow.x, window.origin.y + inWindow.y};
}

std::size_t EditorWindowTest::picturesInLibrary() const {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(library_))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') ++count;
    return count;
}

// The lambdas run later, inside play, so they hold the lookups by value and search the view tree
// afresh each time instead of keeping a view that may be replaced.
void EditorWindowTest::openFromLanding(std::vector<Step>& steps, int feature, const std::string& prefix) {
    steps.push_back({"", [] {
                         auto onboarding = visible<OnboardingViewController>();
                         return onboarding && viewOf(onboarding) && onboarding->closeButton.lock();
                     },
                     [this] {
                         auto onboarding = visible<OnboardingViewController>();
                         auto close = onboarding->closeButton.lock();
                         click(close && !close->isHidden() ? close : onboarding->nextButton.lock());
                     }, 5});
    const auto tile = [feature] {
        return findView<NewLandingCVCell>(viewOf(visible<NewLandingViewController>()), [feature](NewLandingCVCell& cell) {
            return cell.viewModel && cell.viewModel->CellElement && static_cast<int>(*cell.viewModel->CellElement) == feature;
        });
    };
    steps.push_back({prefix + "-landing", [tile] { return tile() != nullptr; }, [this, tile] {
                         // The tile may lie below the fold: bring it into view as a user scrolls.
                         auto cell = tile();
                         if (auto list = std::dynamic_pointer_cast<UIScrollView>(cell->superview()))
                             list->scrollRectToVisible(cell->frame(), false);
                     }});
    // Clicking is a separate step from scrolling, so the tile's position is computed only after
    // the list has had 10 turns to settle.
    steps.push_back({"", [tile] { return tile() != nullptr; }, [this, tile] { click(tile()); }, 10});
    const auto firstPicture = [] {
        // A button directly inside a scroll view is taken as a picture, which passes over the
        // picker's buttons placed elsewhere. The search is depth first, so the first match wins.
        return findView<UIButton>(viewOf(visible<UIImagePickerController>()), [](UIButton& button) {
            return std::dynamic_pointer_cast<UIScrollView>(button.superview()) != nullptr;
        });
    };
    steps.push_back({prefix + "-photo-library", [firstPicture] { return firstPicture() != nullptr; },
                     [this, firstPicture] { click(firstPicture()); }});
}

void EditorWindowTest::play(std::vector<Step> steps) {
    std::size_t index = 0;
    int stableTurns = 0;
    double deadline = RunLoop::main().now() + kScreenTimeout;
    // The closure refers to play's locals and reschedules itself. That holds because
    // UIApplicationMain blocks below until the loop stops, keeping them alive.
    std::function<void()> turn = [&] {
        // Checked before indexing, since the turn after the last action arrives with index equal
        // to the size.
        if (index == steps.size()) return RunLoop::main().stop();
        Step& step = steps[index];
        if (RunLoop::main().now() > deadline) {
            failure_ = "step " + std::to_string(index + 1) + " (" + step.screenshot + ") never became ready " + note_;
            return RunLoop::main().stop();
        }
        // Readiness must hold without a break: with 20 settle turns, 19 good polls followed by one
        // bad one start again from zero. This keeps clicks from landing in the middle of a
        // transition.
        stableTurns = step.ready() ? stableTurns + 1 : 0;
        if (stableTurns >= step.settleTurns) {
            // The screenshot precedes the action, so it shows the screen the step waited for, not
            // the result of its click.
            if (!step.screenshot.empty()) {
                const std::string path = (screens_ / (step.screenshot + ".png")).string();
                EXPECT_TRUE(server_->saveScreenshot(server_->windowFrame("Brellum"), path)) << path;
            }
            if (step.act) step.act();
            ++index;
            stableTurns = 0;
            deadline = RunLoop::main().now() + kScreenTimeout;
        }
        RunLoop::main().schedule(kPollInterval, turn);
    };
    RunLoop::main().schedule(kPollInterval, turn);
    char name[] = "Quelmoravint";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(UIApplicationMain(1, argv, std::nullopt, "AppDelegate"), 0);
    EXPECT_EQ(failure_, "");
    // Catches the application ending by itself before the list is done, which leaves failure_
    // empty.
    EXPECT_EQ(index, steps.size());
}

}  // namespace windowtest
