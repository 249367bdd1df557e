// Starts a private X server, opens the window host on it, clicks through the server and
// watches the tap arrive and the window's pixels change. Skipped where Xvfb is missing.
#include "HostTestScene.h"

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreGraphics/CGImageCodec.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Host/WindowHost.h"
#include "Platform/UIKit/UIApplication.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

// Last: the X headers define macros that clash with other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

// The X and SDL libraries keep process-lifetime allocations that are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11\nleak:libxcb\nleak:libSDL2\nleak:libdbus\nleak:libXext\nleak:libXi\nleak:libXcursor\n"
           "leak:libXrandr\nleak:libGLX\nleak:libGL\nleak:libEGL\nleak:libLLVM\nleak:_dl_\n";
}

namespace {

std::string findOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / program;
        if (!candidate.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return {};
}

// Xvfb picks a free display number itself and reports it through -displayfd once it
// accepts connections.
class Xvfb {
public:
    explicit Xvfb(const std::string& binary) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execl(binary.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x900x24", "-nolisten", "tcp",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd watch{fds[0], POLLIN, 0};
        char c = 0;
        while (pid_ > 0 && poll(&watch, 1, kStartTimeoutMs) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~Xvfb() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& display() const { return display_; }

private:
    static constexpr int kStartTimeoutMs = 20000;
    pid_t pid_ = -1;
    std::string display_;
};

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

struct Rgb {
    int r, g, b;
};

Rgb pixelAt(Display* display, int x, int y) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return {-1, -1, -1};
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return {static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff), static_cast<int>(pixel & 0xff)};
}

// Saves what the display server shows of the window as a PNG in the test's folder.
bool saveScreenshot(Display* display, const CGRect& frame, const std::string& path) {
    const int w = static_cast<int>(frame.size.width), h = static_cast<int>(frame.size.height);
    XImage* image = XGetImage(display, DefaultRootWindow(display), static_cast<int>(frame.origin.x),
                              static_cast<int>(frame.origin.y), w, h, AllPlanes, ZPixmap);
    if (!image) return false;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            out[0] = (pixel >> 16) & 0xff;
            out[1] = (pixel >> 8) & 0xff;
            out[2] = pixel & 0xff;
            out[3] = 255;
        }
    }
    XDestroyImage(image);
    auto png = CGImageCodec::encodePNG(*CGImage::create(w, h, std::move(rgba)));
    if (!png) return false;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    return static_cast<bool>(file);
}

TEST(WindowHostUnderXvfb, AClickThroughTheDisplayServerTapsTheSceneAndRepaintsIt) {
    const std::string binary = findOnPath("Xvfb");
    if (binary.empty()) GTEST_SKIP() << "Xvfb is not installed: the window host cannot be tried on a display server";
    Xvfb server(binary);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const ScopedEnvironment displayName("DISPLAY", server.display());
    const ScopedEnvironment wayland("WAYLAND_DISPLAY", std::nullopt);
    const ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
    ASSERT_TRUE(WindowHost::displayAvailable());

    RunLoop::main().useManualClock(false);
    UIApplication::resetShared();
    UIScreen::main()->reset();
    HostTestScene scene;
    WindowHost host;
    ASSERT_TRUE(host.open());
    Display* display = XOpenDisplay(server.display().c_str());
    ASSERT_NE(display, nullptr);

    // The script runs on the host's own loop: wait for a frame, click, wait for the
    // repaint, take the pictures, stop. A deadline stops it whatever happens.
    enum class Step { waitForFrame, waitForTap, done } step = Step::waitForFrame;
    Rgb before{}, after{};
    CGRect frame;
    std::uint64_t framesAtClick = 0;
    int settleTurns = 0;
    const double deadline = RunLoop::main().now() + 30;
    std::function<void()> watch = [&] {
        if (RunLoop::main().now() > deadline) return host.stop();
        frame = host.frameOnScreen();
        const int x = static_cast<int>(frame.origin.x + HostTestScene::kSquareCentre.x);
        const int y = static_cast<int>(frame.origin.y + HostTestScene::kSquareCentre.y);
        if (step == Step::waitForFrame && host.framesDrawn() > 0 && ++settleTurns > 5) {
            before = pixelAt(display, x, y);
            framesAtClick = host.framesDrawn();
            XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
            XFlush(display);
            step = Step::waitForTap;
        } else if (step == Step::waitForTap && scene.taps > 0 && host.framesDrawn() > framesAtClick) {
            XSync(display, False);
            after = pixelAt(display, x, y);
            saveScreenshot(display, frame, "HostTests-window.png");
            step = Step::done;
            return host.stop();
        }
        RunLoop::main().schedule(0.05, watch);
    };
    RunLoop::main().schedule(0.05, watch);
    EXPECT_EQ(host.run(*UIApplication::shared()), 0);
    XCloseDisplay(display);

    EXPECT_EQ(step, Step::done) << "the click never arrived as a tap";
    EXPECT_EQ(scene.taps, 1);
    EXPECT_EQ(before.r, 255);
    EXPECT_EQ(before.g, 0);
    EXPECT_EQ(after.r, 0);
    EXPECT_EQ(after.g, 255);
    EXPECT_TRUE(std::filesystem::exists("HostTests-window.png"));
    RunLoop::main().useManualClock(true);
}

}  // namespace
