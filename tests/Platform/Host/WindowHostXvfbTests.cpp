// Starts a private X server, opens the window host on it, clicks through the server and
// watches the tap arrive and the window's pixels change. Skipped where Xvfb is missing.
#include "HostTestScene.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Host/WindowHost.h"
#include "Platform/UIKit/UIApplication.h"

#include "tests/Support/DisplayServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace {

// Sets or clears a variable for one test and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        if (value) setenv(name_.c_str(), value->c_str(), 1);
        else unsetenv(name_.c_str());
    }
    ~ScopedEnvironment() {
        if (old_) setenv(name_.c_str(), old_->c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

TEST(WindowHostUnderXvfb, AClickThroughTheDisplayServerTapsTheSceneAndRepaintsIt) {
    const std::string binary = DisplayServer::find("Xvfb");
    if (binary.empty()) GTEST_SKIP() << "Xvfb is not installed: the window host cannot be tried on a display server";
    DisplayServer server(binary);
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    ASSERT_TRUE(server.connect());
    const ScopedEnvironment displayName("DISPLAY", server.name());
    const ScopedEnvironment wayland("WAYLAND_DISPLAY", std::nullopt);
    const ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
    ASSERT_TRUE(WindowHost::displayAvailable());

    RunLoop::main().useManualClock(false);
    UIApplication::resetShared();
    UIScreen::main()->reset();
    HostTestScene scene;
    WindowHost host;
    ASSERT_TRUE(host.open());

    // The script runs on the host's own loop: wait for a frame, click, wait for the
    // repaint, take the pictures, stop. A deadline stops it whatever happens.
    enum class Step { waitForFrame, waitForTap, done } step = Step::waitForFrame;
    long before = -1, after = -1;
    CGRect frame;
    std::uint64_t framesAtClick = 0, turnsAtRest = 0, turnsAtClick = 0;
    int settleTurns = 0;
    const double deadline = RunLoop::main().now() + 30;
    std::function<void()> watch = [&] {
        if (RunLoop::main().now() > deadline) return host.stop();
        frame = host.frameOnScreen();
        const CGPoint square{frame.origin.x + HostTestScene::kSquareCentre.x,
                             frame.origin.y + HostTestScene::kSquareCentre.y};
        if (step == Step::waitForFrame && host.framesDrawn() > 0 && ++settleTurns == 2) turnsAtRest = host.turnsTaken();
        if (step == Step::waitForFrame && host.framesDrawn() > 0 && settleTurns > 5) {
            turnsAtClick = host.turnsTaken();
            before = server.pixelAt(square);
            framesAtClick = host.framesDrawn();
            server.click(square);
            step = Step::waitForTap;
        } else if (step == Step::waitForTap && scene.taps > 0 && host.framesDrawn() > framesAtClick) {
            after = server.pixelAt(square);
            server.saveScreenshot(frame, "HostTests-window.png");
            step = Step::done;
            return host.stop();
        }
        RunLoop::main().schedule(0.05, watch);
    };
    RunLoop::main().schedule(0.05, watch);
    EXPECT_EQ(host.run(*UIApplication::shared()), 0);

    EXPECT_EQ(step, Step::done) << "the click never arrived as a tap";
    // Nothing changed while it waited for the click: it slept instead of turning.
    EXPECT_LE(turnsAtClick - turnsAtRest, 3u);
    EXPECT_EQ(scene.taps, 1);
    EXPECT_EQ(before & 0xffff00, 0xff0000) << std::hex << before;
    EXPECT_EQ(after & 0xffff00, 0x00ff00) << std::hex << after;
    EXPECT_TRUE(std::filesystem::exists("HostTests-window.png"));
    RunLoop::main().useManualClock(true);
}

}  // namespace
