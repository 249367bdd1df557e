// The program in a window, quit while its work is in flight: the picker making its pictures, a
// removal running, a copy being saved. Every quit ends it with status 0 and no crash, and a copy
// the user asked for is in the library, whole, before it ends. A preloaded fixture makes the
// quit meet the work every time: an exit lingers once the finalizers have run, so that workers
// still at work meet what was torn down, and a new library file waits before it goes in.
#include "ProgramLaunch.h"
#include "Platform/CoreGraphics/CGImageCodec.h"
#include "tests/Support/DisplayServer.h"
#include "tests/Support/PhonePhoto.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace ProgramLaunch;

#ifdef QUIT_DURING_WORK

enum class Quit { closeRequest, sigterm, sigint };

const char* nameOf(Quit quit) {
    switch (quit) {
        case Quit::closeRequest: return "the close request";
        case Quit::sigterm: return "SIGTERM";
        case Quit::sigint: return "SIGINT";
    }
    return "";
}

// Points of the phone-sized window the user taps.
constexpr CGPoint kRemovalTile{195, 160};
constexpr CGPoint kPickerTitleBar{250, 90};  // white once the picker shows, black on the landing screen
constexpr CGPoint kFirstPicture{64, 168};
constexpr CGPoint kSaveButton{337, 69};
constexpr CGPoint kSaveAsCopy{195, 592};

// The library's photos: one picture, under as many names as asked.
void fillLibrary(const Installation& at, int width, int height, int count) {
    const auto jpeg = phonePhotoJPEG(width, height);
    const fs::path first = at.home / "IMG_1000.JPG";
    std::ofstream(first, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    for (int i = 1; i < count; ++i) fs::create_hard_link(first, at.home / ("IMG_" + std::to_string(1000 + i) + ".JPG"));
}

std::vector<fs::path> picturesIn(const fs::path& folder) {
    std::vector<fs::path> pictures;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') pictures.push_back(entry.path());
    return pictures;
}

class QuitDuringWork : public ::testing::Test {
protected:
    void SetUp() override {
        binary_ = DisplayServer::find("Xvfb");
        if (binary_.empty()) GTEST_SKIP() << "Xvfb is not installed: the program cannot be started on a display";
    }

    // Starts the program in a window on a display of its own, on the landing screen.
    void start(const Installation& at, const std::vector<std::string>& fixture) {
        server_ = std::make_unique<DisplayServer>(binary_);
        ASSERT_FALSE(server_->name().empty()) << "Xvfb did not start";
        ASSERT_TRUE(server_->connect());
        std::vector<std::string> settings = settingsFor(at);
        std::replace(settings.begin(), settings.end(), std::string("BRELLUM_HEADLESS=1"),
                     std::string("BRELLUM_HEADLESS=0"));
        const char* asan = std::getenv("ASAN_OPTIONS");
        settings.insert(settings.end(),
                        {"DISPLAY=" + server_->name(), "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11",
                         std::string("LD_PRELOAD=") + QUIT_DURING_WORK,
                         // The preloaded library comes before the sanitizer's runtime.
                         std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"});
        settings.insert(settings.end(), fixture.begin(), fixture.end());
        program_ = ProgramLaunch::start(at, settings);
        ASSERT_GT(program_, 0);
        ASSERT_TRUE(eventually([&] { return server_->windowFrame("Brellum").size.width > 0; }));
        window_ = server_->windowFrame("Brellum").origin;
        ASSERT_TRUE(logged(at, "VideoPlayer: frame: createVideoPlayer()")) << "the landing screen never showed";
    }

    CGPoint onScreen(CGPoint point) const { return {window_.x + point.x, window_.y + point.y}; }
    void tap(CGPoint point) { server_->click(onScreen(point)); }

    bool logged(const Installation& at, const std::string& line) {
        return eventually([&] { return contentsOf(at.root / "out").find(line) != std::string::npos; });
    }

    bool shows(CGPoint point, const std::function<bool(long)>& colour) {
        return eventually([&] { return colour(server_->pixelAt(onScreen(point))); });
    }

    // Shows it for a second on end: what slides in has come to rest, and a tap is taken.
    bool showsSettled(CGPoint point, const std::function<bool(long)>& colour) {
        auto since = std::chrono::steady_clock::now();
        return eventually([&] {
            const auto now = std::chrono::steady_clock::now();
            if (!colour(server_->pixelAt(onScreen(point)))) since = now;
            return now - since > std::chrono::seconds(1);
        });
    }

    // The landing screen's removal tile, then the picker.
    void openPicker() {
        tap(kRemovalTile);
        ASSERT_TRUE(shows(kPickerTitleBar, [](long pixel) { return pixel == 0xffffff; })) << "the picker never showed";
    }

    // The picker's first picture once it shows, then the removal editor on it. A tap while the
    // picker still slides in is lost: the user taps again.
    void openEditor(const Installation& at) {
        openPicker();
        const auto dark = [](long pixel) { return pixel >= 0 && (pixel & 0x808080) == 0; };
        ASSERT_TRUE(shows(kFirstPicture, dark)) << "the picker's first picture never showed";
        const auto editorShows = [&] { return contentsOf(at.root / "out").find("Zoom: ") != std::string::npos; };
        for (int attempt = 0; attempt < 10 && !editorShows(); ++attempt) {
            tap(kFirstPicture);
            eventually(editorShows, std::chrono::seconds(10));
        }
        ASSERT_TRUE(editorShows()) << "the editor never showed";
    }

    void quit(Quit how) {
        if (how == Quit::closeRequest) {
            EXPECT_TRUE(server_->askToClose("Brellum"));
        } else {
            kill(program_, how == Quit::sigterm ? SIGTERM : SIGINT);
        }
    }

    // Ended by itself with status 0, and nothing on standard error tells of a crash.
    void expectCleanEnd(const Installation& at, const std::string& when) {
        EXPECT_EQ(statusOnceEnded(program_, std::chrono::seconds(120)), 0)
            << when << " (-1: a signal, or no end within the deadline)";
        const std::string problems = contentsOf(at.root / "err");
        for (const char* blame : {"terminate", "Exception", "Sanitizer", "runtime error", "Segmentation", "Aborted"})
            EXPECT_EQ(problems.find(blame), std::string::npos) << when << ":\n" << problems;
        server_.reset();
    }

    std::string binary_;
    std::unique_ptr<DisplayServer> server_;
    pid_t program_ = -1;
    CGPoint window_{};
};

// Long enough for any worker still decoding or filling to reach what exit tore down.
const std::string kLinger = "QUIT_TEST_LINGER_SECONDS=4";

TEST_F(QuitDuringWork, WhileThePickerMakesItsPictures) {
    for (Quit how : {Quit::closeRequest, Quit::sigterm}) {
        const Installation at = install("quit-picker");
        seedReturningUser(at);
        fillLibrary(at, 6000, 4000, 48);
        // Each grid picture takes a second or so to decode: the quit always finds workers at it.
        start(at, {kLinger, "QUIT_TEST_SCANLINE_MICROSECONDS=2000"});
        openPicker();
        quit(how);
        expectCleanEnd(at, std::string("the picker quit by ") + nameOf(how));
    }
    fs::remove_all(scratch("quit-picker"));
}

TEST_F(QuitDuringWork, WhileARemovalRuns) {
    for (Quit how : {Quit::sigterm, Quit::closeRequest}) {
        const Installation at = install("quit-removal");
        seedReturningUser(at);
        fillLibrary(at, 6000, 4000, 1);
        start(at, {kLinger});
        openEditor(at);
        // A stroke over the picture: the basic engine fills it at once.
        server_->press(onScreen({100, 350}));
        for (CGFloat x = 120; x <= 220; x += 20) server_->moveTo(onScreen({x, 360}));
        server_->release(onScreen({220, 360}));
        ASSERT_TRUE(logged(at, "Print progress")) << "the removal never started";
        quit(how);
        expectCleanEnd(at, std::string("the removal quit by ") + nameOf(how));
    }
    fs::remove_all(scratch("quit-removal"));
}

TEST_F(QuitDuringWork, RightAfterSaveAsCopyTheCopyIsInTheLibrary) {
    for (Quit how : {Quit::closeRequest, Quit::sigint}) {
        const Installation at = install("quit-save");
        seedReturningUser(at);
        fillLibrary(at, 1200, 800, 1);
        // The copy's file waits before it goes into the library, as on a slow disk.
        start(at, {"QUIT_TEST_LINK_SECONDS=3"});
        openEditor(at);
        tap(kSaveButton);
        const auto blue = [](long pixel) { return pixel > 0 && (pixel & 0xff) > 0xc0 && (pixel >> 16) < 0x80; };
        ASSERT_TRUE(showsSettled(kSaveAsCopy, blue)) << "the save sheet never showed";
        tap(kSaveAsCopy);
        // The sheet goes once the tap is taken.
        ASSERT_TRUE(shows(kSaveAsCopy, [&](long pixel) { return !blue(pixel); }));
        quit(how);
        expectCleanEnd(at, std::string("the save quit by ") + nameOf(how));
        const auto pictures = picturesIn(at.home);
        ASSERT_EQ(pictures.size(), 2u) << "the copy is not in the library after " << nameOf(how);
        const fs::path copy = pictures[0].filename() == "IMG_1000.JPG" ? pictures[1] : pictures[0];
        std::ifstream in(copy, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto saved = CGImageCodec::decode(bytes.data(), bytes.size());
        ASSERT_TRUE(saved && saved->image) << copy << " is not a whole picture";
        EXPECT_GT(saved->image->width(), 0);
    }
    fs::remove_all(scratch("quit-save"));
}

#endif

}  // namespace
