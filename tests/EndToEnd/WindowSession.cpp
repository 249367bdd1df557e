/*
 * Plays a test's list of steps against the real application, whose window opens on a private X
 * server. SetUp starts that server, fills a fresh photo library and sets the environment, all
 * before play() launches the application. The step builders only append to the list; their lambdas
 * look views up when they run, because the screens do not exist while the list is being built.
 * play() polls the current step from a run loop timer, and its clicks and drags reach the
 * application as pointer input from the display server.
 */
#include "tests/EndToEnd/WindowSession.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/UIKit/UIApplicationMain.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIWindow.h"
#include "Src/Landing/BackEraseExportViewController.h"
#include "Src/Landing/NewLandingCVCell.h"
#include "Src/Landing/NewLandingViewController.h"
#include "Src/Landing/OnboardingViewController.h"
#include "Src/Shell/SaveSuccessView.h"
#include "tests/EndToEnd/EditorWindowPictures.h"

#include <stdlib.h>

namespace fs = std::filesystem;

namespace {
// Each screen may take this long to appear on a slow machine under the sanitizers.
constexpr double kScreenTimeout = 90;
// One settle turn lasts this long, so a step with settleTurns 10 must stay ready for about half a
// second.
constexpr double kPollInterval = 0.05;
constexpr double kNudgeInterval = 5;
}  // namespace

// Descends from the root, at each level stepping into a navigation controller's top controller and
// then into whatever that one presents, until nothing more is presented. Null when there is no key
// window or it has no root.
std::shared_ptr<UIViewController> visibleController() {
    auto window = UIWindow::keyWindow();
    auto controller = window ? window->rootViewController() : nullptr;
    while (controller) {
        if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(controller)) {
            if (auto top = navigation->topViewController()) controller = top;
        }
        auto presented = controller->presentedViewController();
        if (!presented) break;
        controller = presented;
    }
    return controller;
}

// Asks isViewLoaded() first so that polling does not itself cause a view to load. A view outside
// any window counts as absent, since it cannot be clicked.
std::shared_ptr<UIView> viewOf(const std::shared_ptr<UIViewController>& controller) {
    return controller && controller->isViewLoaded() && controller->view()->window() ? controller->view() : nullptr;
}

// Dot files are left out of the count. The folder must exist, or the iterator throws.
std::size_t picturesIn(const fs::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') ++count;
    return count;
}

// Photo cells are told from the picker's other buttons by lying directly in a scroll view.
std::shared_ptr<UIButton> firstLibraryPicture() {
    return findView<UIButton>(viewOf(visible<UIImagePickerController>()), [](UIButton& button) {
        return std::dynamic_pointer_cast<UIScrollView>(button.superview()) != nullptr;
    });
}

std::shared_ptr<UIButton> saveAsCopyButton() {
    return findView<UIButton>(viewOf(visible<BackEraseExportViewController>()),
                              [](UIButton& button) { return button.currentTitle() == std::string("Save as Copy"); });
}

void WindowSession::SetUp() {
    const std::string binary = DisplayServer::find("Xvfb");
    if (binary.empty()) GTEST_SKIP() << "Xvfb is not installed: the window cannot be tried on a display server";
    server_ = std::make_unique<DisplayServer>(binary);
    ASSERT_FALSE(server_->name().empty()) << "Xvfb did not start";
    ASSERT_TRUE(server_->connect());
    // These must be set before play() starts the application; values inherited from a desktop
    // session would otherwise still apply.
    setenv("DISPLAY", server_->name().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("BRELLUM_HEADLESS");
    setenv("SDL_VIDEODRIVER", "x11", 1);

    // A library of its own for each test: the tests of one suite share the process's home.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // BRELLUM_HOME must already be set. The suite and test names together keep the folders of two
    // tests apart.
    library_ = fs::path(getenv("BRELLUM_HOME")) /
               (std::string("Pictures-") + test->test_suite_name() + "-" + test->name());
    fs::remove_all(library_);
    fs::create_directories(library_);
    prepareLibrary(library_);
    setenv("BRELLUM_PHOTO_LIBRARY", library_.c_str(), 1);
    setenv("BRELLUM_PHOTO_ACCESS", photoAccess().c_str(), 1);
    // Both settings belong to the process, so an earlier test's access decision and library would
    // otherwise carry over into this one.
    PHPhotoLibrary::setAuthorizationStatusForTesting(std::nullopt);
    PHPhotoLibrary::resetSharedForTesting(library_.string());

    keepScreensIn((fs::path("screens") / test->test_suite_name()).string());
    // The polls in play() have to fire as real time passes. TearDown switches the manual clock
    // back on for whatever runs next in the process.
    RunLoop::main().useManualClock(false);
}

// The folder is emptied first, so a screenshot found there later was not left by an earlier run.
void WindowSession::keepScreensIn(const std::string& folder) {
    screens_ = fs::current_path() / folder;
    fs::remove_all(screens_);
    fs::create_directories(screens_);
}

void WindowSession::TearDown() { RunLoop::main().useManualClock(true); }

// Without a local point the view's centre is taken. A 100 × 40 view at (20, 300) in a window at
// (200, 100) gives (50, 20), then (70, 320) in the window and (270, 420) on the screen.
CGPoint WindowSession::onScreen(const std::shared_ptr<UIView>& view, std::optional<CGPoint> local) const {
    const CGRect bounds = view->bounds();
    const CGPoint point = local.value_or(CGPoint{bounds.size.width / 2, bounds.size.height / 2});
    const CGPoint inWindow = view->convertTo(point, UIWindow::keyWindow().get());
    const CGRect window = server_->windowFrame("Brellum");
    return {window.origin.x + inWindow.x, window.origin.y + inWindow.y};
}

void WindowSession::click(const std::shared_ptr<UIView>& view, std::optional<CGPoint> local) {
    server_->click(onScreen(view, local));
}

void WindowSession::drag(std::vector<Step>& steps, std::function<CGPoint()> from, CGPoint offset) {
    steps.push_back({"", [] { return true; }, [this, from] { server_->press(from()); }, 2});
    for (int i = 1; i <= 10; ++i)
        steps.push_back({"", [] { return true; },
                         [this, from, offset, i] {
                             // The start is computed again for each move, so from() must name a
                             // point that stays put while the content moves. An offset of (0,
                             // -400) advances 40 points per step.
                             const CGPoint start = from();
                             server_->moveTo({start.x + offset.x * i / 10, start.y + offset.y * i / 10});
                         },
                         2});
    steps.push_back({"", [] { return true; },
                     [this, from, offset] {
                         const CGPoint start = from();
                         server_->release({start.x + offset.x, start.y + offset.y});
                     },
                     2});
}

// Picking the photo is the single last step, so a test that wants to stop at the picker removes it
// with pop_back(), which leaves the tile's click as the last one.
void WindowSession::openFromLanding(std::vector<Step>& steps, int feature, const std::string& prefix) {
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
    steps.push_back({prefix + "-landing", [tile] { return tile() != nullptr; }, [tile] {
                         // The tile may lie below the fold: bring it into view as a user scrolls.
                         auto cell = tile();
                         if (auto list = std::dynamic_pointer_cast<UIScrollView>(cell->superview()))
                             list->scrollRectToVisible(cell->frame(), false);
                     }});
    // The longer settling lets the scrolled list come to rest, as the click position is computed
    // from where the tile then is.
    steps.push_back({"", [tile] { return tile() != nullptr; }, [this, tile] { click(tile()); }, 10});
    pickFirstPicture(steps, prefix + "-photo-library");
}

void WindowSession::pickFirstPicture(std::vector<Step>& steps, const std::string& screenshot) {
    steps.push_back({screenshot, [] { return firstLibraryPicture() != nullptr; },
                     [this] { click(firstLibraryPicture()); }});
}

void WindowSession::chooseSaveAsCopy(std::vector<Step>& steps, const std::string& screenshot) {
    steps.push_back({screenshot, [] { return saveAsCopyButton() != nullptr; }, [this] { click(saveAsCopyButton()); }});
}

void WindowSession::waitForSaveSuccess(std::vector<Step>& steps, const std::string& screenshot,
                                       std::size_t picturesAfter) {
    // Once the card and the expected count have been seen together, the step stays ready even if
    // the card disappears during the eight settling polls. The count includes the original, so one
    // photo and its copy make 2.
    auto cardSeen = std::make_shared<bool>(false);
    steps.push_back({screenshot,
                     [this, cardSeen, picturesAfter] {
                         auto card = findView<SaveSuccessView>(UIWindow::keyWindow());
                         *cardSeen = *cardSeen || (card && picturesIn(library_) == picturesAfter);
                         return *cardSeen;
                     },
                     nullptr, 8});
}

void WindowSession::expectSavedCopy(std::vector<Step>& steps, const std::string& screenshot,
                                    std::function<CGImageRef()> rendered,
                                    std::function<void(const CGImage& saved, const CGImage& rendered)> more) {
    auto saved = std::make_shared<CGImageRef>();
    steps.push_back({screenshot,
                     [this, saved] {
                         const auto files = picturesIn(library_);
                         note_ = std::to_string(files) + " pictures in the library";
                         // Assumes the library started with one picture. A file that does not
                         // decode yet keeps the step unready, and it is tried again at the next
                         // poll.
                         if (files < 2) return false;
                         *saved = windowtest::newestPicture(library_);
                         return *saved != nullptr;
                     },
                     [saved, rendered, more] {
                         const auto picture = rendered();
                         // Sizes are compared before pixels. A failed assertion leaves only this
                         // lambda, skipping the comparison and the caller's extra checks, while
                         // play() carries on.
                         ASSERT_EQ((*saved)->width(), picture->width());
                         ASSERT_EQ((*saved)->height(), picture->height());
                         EXPECT_LE(windowtest::meanDifference(**saved, *picture, {{0, 0}, {1536, 2048}}), 1.0);
                         if (more) more(**saved, *picture);
                     }, 5});
}

void WindowSession::play(std::vector<Step> steps) {
    std::size_t index = 0;
    int stableTurns = 0;
    double deadline = RunLoop::main().now() + kScreenTimeout;
    double lastNudge = RunLoop::main().now();
    // Captures the locals by reference, which holds because UIApplicationMain below blocks until
    // the loop stops, and neither path that calls stop() schedules another turn.
    std::function<void()> turn = [&] {
        if (index == steps.size()) return RunLoop::main().stop();
        Step& step = steps[index];
        if (RunLoop::main().now() > deadline) {
            failure_ = "step " + std::to_string(index + 1) + " (" + step.screenshot + ") never became ready";
            if (!note_.empty()) failure_ += " " + note_;
            return RunLoop::main().stop();
        }
        // Ready polls must be consecutive: a single unready one starts the count again.
        stableTurns = step.ready() ? stableTurns + 1 : 0;
        // Repeats a helping action while the step is unready, such as another click on the
        // onboarding button after a page has turned. The first comes over five seconds into the
        // step.
        if (stableTurns == 0 && step.nudge && RunLoop::main().now() - lastNudge > kNudgeInterval) {
            step.nudge();
            lastNudge = RunLoop::main().now();
        }
        if (stableTurns >= step.settleTurns) {
            // Taken before the action, so the picture shows the screen that the action meets.
            if (!step.screenshot.empty()) {
                const std::string path = (screens_ / (step.screenshot + ".png")).string();
                EXPECT_TRUE(server_->saveScreenshot(server_->windowFrame("Brellum"), path)) << path;
            }
            if (step.act) step.act();
            ++index;
            stableTurns = 0;
            // Each step gets the full timeout afresh, however long the earlier ones took.
            deadline = RunLoop::main().now() + kScreenTimeout;
            lastNudge = RunLoop::main().now();
        }
        RunLoop::main().schedule(kPollInterval, turn);
    };
    RunLoop::main().schedule(kPollInterval, turn);
    char name[] = "Quelmoravint";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(UIApplicationMain(1, argv, std::nullopt, "AppDelegate"), 0);
    EXPECT_EQ(failure_, "");
    // Also catches a run loop that ended before the last step without a timeout, when failure_ is
    // still empty.
    EXPECT_EQ(index, steps.size());
}
