#include "tests/EndToEnd/WindowSession.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Photos/PHPhotoLibrary.h"
#include "Platform/UIKit/UIApplicationMain.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIWindow.h"

#include <stdlib.h>

namespace fs = std::filesystem;

namespace {
// Each screen may take this long to appear on a slow machine under the sanitizers.
constexpr double kScreenTimeout = 60;
constexpr double kPollInterval = 0.05;
constexpr double kNudgeInterval = 5;
}  // namespace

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

std::shared_ptr<UIView> viewOf(const std::shared_ptr<UIViewController>& controller) {
    return controller && controller->isViewLoaded() && controller->view()->window() ? controller->view() : nullptr;
}

std::size_t picturesIn(const fs::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') ++count;
    return count;
}

void WindowSession::SetUp() {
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
    prepareLibrary(library_);
    setenv("BRELLUM_PHOTO_LIBRARY", library_.c_str(), 1);
    setenv("BRELLUM_PHOTO_ACCESS", "notDetermined", 1);
    PHPhotoLibrary::setAuthorizationStatusForTesting(std::nullopt);
    PHPhotoLibrary::resetSharedForTesting(library_.string());

    screens_ = fs::current_path() / "screens" / ::testing::UnitTest::GetInstance()->current_test_suite()->name();
    fs::remove_all(screens_);
    fs::create_directories(screens_);
    RunLoop::main().useManualClock(false);
}

void WindowSession::TearDown() { RunLoop::main().useManualClock(true); }

CGPoint WindowSession::onScreen(const std::shared_ptr<UIView>& view, std::optional<CGPoint> local) const {
    const CGRect bounds = view->bounds();
    const CGPoint point = local.value_or(CGPoint{bounds.size.width / 2, bounds.size.height / 2});
    const CGPoint inWindow = view->convertTo(point, UIWindow::keyWindow().get());
    const CGRect window = server_->windowFrame("Brellum");
    return {window.origin.x + inWindow.x, window.origin.y + inWindow.y};
}

void WindowSession::click(const std::shared_ptr<UIView>& view) { server_->click(onScreen(view)); }

void WindowSession::play(std::vector<Step> steps) {
    std::size_t index = 0;
    int stableTurns = 0;
    double deadline = RunLoop::main().now() + kScreenTimeout;
    double lastNudge = RunLoop::main().now();
    std::function<void()> turn = [&] {
        if (index == steps.size()) return RunLoop::main().stop();
        Step& step = steps[index];
        if (RunLoop::main().now() > deadline) {
            failure_ = "step " + std::to_string(index + 1) + " (" + step.screenshot + ") never became ready";
            return RunLoop::main().stop();
        }
        stableTurns = step.ready() ? stableTurns + 1 : 0;
        if (stableTurns == 0 && step.nudge && RunLoop::main().now() - lastNudge > kNudgeInterval) {
            step.nudge();
            lastNudge = RunLoop::main().now();
        }
        if (stableTurns >= step.settleTurns) {
            if (!step.screenshot.empty()) {
                const std::string path = (screens_ / (step.screenshot + ".png")).string();
                EXPECT_TRUE(server_->saveScreenshot(server_->windowFrame("Brellum"), path)) << path;
            }
            if (step.act) step.act();
            ++index;
            stableTurns = 0;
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
    EXPECT_EQ(index, steps.size());
}
