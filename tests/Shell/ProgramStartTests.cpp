// The program as it is started: what the dynamic loader maps before main; the refusal to run
// with a missing, altered or unreadable model, or a damaged or foreign module, now that both are
// checked after the window shows; and a start whose module loads slowly, as from a cold disk,
// during which the first screen never waits for it and a quit at any moment ends it cleanly, as
// does losing the display or the window.
#include "ProgramLaunch.h"
#include "tests/Support/DisplayServer.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace ProgramLaunch;

struct Outcome {
    int status = -1;
    std::string output;
};

Outcome run(const std::string& command) {
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) outcome.output += buffer;
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

TEST(ProgramStart, LoadsNoModelRuntimeNorVideoLibraryBeforeMain) {
    const Outcome listing = run(std::string("LD_TRACE_LOADED_OBJECTS=1 '") + QUELMORAVINT_EXECUTABLE + "' 2>&1");
    ASSERT_NE(listing.output.find("libSDL2"), std::string::npos) << listing.output;
    // OpenMP among them would read its wait policy before main could set it.
    for (const char* late : {"libtorch", "libc10", "libgomp", "libopencv_ximgproc", "libopencv_videoio", "libavcodec"})
        EXPECT_EQ(listing.output.find(late), std::string::npos) << late << " loads at start";
}

// The same settings as the start of a shell command.
std::string environmentFor(const Installation& at) {
    std::string command;
    for (const auto& setting : settingsFor(at)) {
        const std::size_t equals = setting.find('=');
        command += setting.substr(0, equals + 1) + "'" + setting.substr(equals + 1) + "' ";
    }
    return command;
}

void flipByteAt(const fs::path& file, std::streamoff offset) {
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekg(offset);
    const char kept = static_cast<char>(bytes.get());
    bytes.seekp(offset);
    bytes.put(static_cast<char>(~kept));
}

TEST(ProgramStart, AModelOrModuleThatCannotServeStopsItWithAMessage) {
    const std::string modelRemedy = " (run scripts/setup and build again)";
    const std::string moduleRemedy = " is damaged or comes from another build (build the program again)";
    const struct {
        const char* what;
        std::function<fs::path(const Installation&)> spoil;  // gives the file the message names
        std::string problem;
        bool needsModule = false;
        bool needsRefusal = false;  // permissions refuse nothing to the superuser
    } cases[] = {
        {"a missing model",
         [](const Installation& at) {
             fs::remove(at.models / "face_detection_short_range.tflite");
             return at.models / "face_detection_short_range.tflite";
         },
         "Model file missing: {}" + modelRemedy},
        {"an altered model",
         [](const Installation& at) {
             flipByteAt(at.models / "selfie_segmentation.tflite", 5000);
             return at.models / "selfie_segmentation.tflite";
         },
         "Model file altered: {}"},
        // The same path a read error takes.
        {"a folder for a model",
         [](const Installation& at) {
             fs::remove(at.models / "selfie_segmentation.tflite");
             fs::create_directory(at.models / "selfie_segmentation.tflite");
             return at.models / "selfie_segmentation.tflite";
         },
         "Model file unreadable: {}: Is a directory" + modelRemedy},
        // Nobody writes into it: opening it must not wait for a writer.
        {"a FIFO for a model",
         [](const Installation& at) {
             fs::remove(at.models / "selfie_segmentation_landscape.tflite");
             mkfifo((at.models / "selfie_segmentation_landscape.tflite").c_str(), 0600);
             return at.models / "selfie_segmentation_landscape.tflite";
         },
         "Model file unreadable: {}: not a regular file" + modelRemedy},
        {"a model without read permission",
         [](const Installation& at) {
             fs::permissions(at.models / "face_detection_full_range.tflite", fs::perms::none);
             return at.models / "face_detection_full_range.tflite";
         },
         "Model file unreadable: {}: Permission denied" + modelRemedy, false, true},
        {"a module cut short",
         [](const Installation& at) {
             fs::resize_file(at.module, 100 * 1024);
             return at.module;
         },
         "{}" + moduleRemedy, true},
        // Same size and function names, other code: as a module of another build.
        {"a module of another build",
         [](const Installation& at) {
             flipByteAt(at.module, static_cast<std::streamoff>(fs::file_size(at.module) / 2));
             return at.module;
         },
         "{}" + moduleRemedy, true},
    };
    for (const auto& example : cases) {
#ifndef DEFERRED_MODULE
        if (example.needsModule) continue;
#endif
        if (example.needsRefusal && geteuid() == 0) continue;
        const Installation at = install("program-start-spoilt");
        const fs::path spoilt = example.spoil(at);
        std::string problem = example.problem;
        problem.replace(problem.find("{}"), 2, spoilt.string());
        // A program that wrongly accepts them would run on: the time limit ends it.
        const Outcome outcome = run(environmentFor(at) + "timeout 300 '" + at.program.string() + "' 2>&1 >/dev/null");
        EXPECT_EQ(outcome.status, 1) << example.what;
        EXPECT_NE(outcome.output.find("Quelmoravint: " + problem), std::string::npos)
            << example.what << ": " << outcome.output;
    }
    fs::remove_all(scratch("program-start-spoilt"));
}

#if defined(DEFERRED_MODULE) && defined(SLOW_MODULE_LOAD) && defined(SLOW_MODULE_INIT)

// The settings of a start whose module takes far longer to load than the tests' deadlines allow
// the program; the file "loading" appears once the loader holds it.
std::vector<std::string> slowlyLoading(const Installation& at) {
    std::vector<std::string> settings = settingsFor(at);
    settings.insert(
        settings.end(),
        {std::string("LD_AUDIT=") + SLOW_MODULE_LOAD, std::string("BRELLUM_SLOW_LOAD_WRAPPER=") + SLOW_MODULE_INIT,
         "BRELLUM_SLOW_LOAD_MARKER=" + (at.root / "loading").string(), "BRELLUM_SLOW_LOAD_SECONDS=600"});
    return settings;
}

TEST(ProgramStart, ASlowModuleNeverHoldsTheFirstScreenAndAQuitEndsItCleanly) {
    const struct {
        const char* moment;
        bool returningUser;
        const char* shownLine;  // what the first screen logs once it is up; none: quit at once
    } cases[] = {
        {"while the launch screen shows", false, nullptr},
        {"while the onboarding shows", false, "lkl: 0"},
        {"while the landing screen shows", true, "VideoPlayer: frame: createVideoPlayer()"},
    };
    for (const auto& example : cases) {
        const Installation at = install("program-start-slow");
        if (example.returningUser) seedReturningUser(at);
        const pid_t program = start(at, slowlyLoading(at));
        ASSERT_GT(program, 0) << example.moment;
        EXPECT_TRUE(eventually([&] { return fs::exists(at.root / "loading"); })) << example.moment;
        if (example.shownLine) {
            EXPECT_TRUE(eventually([&] {
                return contentsOf(at.root / "out").find(example.shownLine) != std::string::npos;
            })) << example.moment
                << ": the screen never showed:\n"
                << contentsOf(at.root / "out");
        }
        kill(program, SIGTERM);
        EXPECT_EQ(statusOnceEnded(program, std::chrono::seconds(60)), 0) << example.moment;
        const std::string problems = contentsOf(at.root / "err");
        EXPECT_EQ(problems.find("the main thread waits"), std::string::npos) << example.moment << ": " << problems;
        EXPECT_EQ(problems, "") << example.moment;
    }
    fs::remove_all(scratch("program-start-slow"));
}

TEST(ProgramStart, LosingTheDisplayOrTheWindowWhileTheModuleLoadsEndsItCleanly) {
    const std::string binary = DisplayServer::find("Xvfb");
    if (binary.empty()) GTEST_SKIP() << "Xvfb is not installed: the program cannot be started on a display";
    const struct {
        const char* ending;
        std::function<bool(DisplayServer&)> end;
    } cases[] = {
        // A session that ends or a remote display that drops.
        {"the display goes away",
         [](DisplayServer& server) {
             server.kill();
             return true;
         }},
        {"another client destroys the window", [](DisplayServer& server) { return server.destroyWindow("Brellum"); }},
    };
    for (const auto& example : cases) {
        DisplayServer server(binary);
        ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
        ASSERT_TRUE(server.connect());
        const Installation at = install("program-start-display");
        std::vector<std::string> settings = slowlyLoading(at);
        std::replace(settings.begin(), settings.end(), std::string("BRELLUM_HEADLESS=1"),
                     std::string("BRELLUM_HEADLESS=0"));
        settings.insert(settings.end(), {"DISPLAY=" + server.name(), "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"});
        const pid_t program = start(at, settings);
        ASSERT_GT(program, 0) << example.ending;
        EXPECT_TRUE(eventually([&] { return fs::exists(at.root / "loading"); })) << example.ending;
        EXPECT_TRUE(eventually([&] { return server.windowFrame("Brellum").size.width > 0; })) << example.ending;
        EXPECT_TRUE(example.end(server)) << example.ending;
        // Ending with the display's own message is fine; a signal or a hang is not.
        const int status = statusOnceEnded(program, std::chrono::seconds(60));
        EXPECT_TRUE(status == 0 || status == 1)
            << example.ending << ": status " << status << " (-1: a signal, or no end within the deadline)";
        const std::string problems = contentsOf(at.root / "err");
        for (const char* blame :
             {"Model", "run scripts/setup", "damaged", "build the program again", "Sanitizer", "runtime error"})
            EXPECT_EQ(problems.find(blame), std::string::npos) << example.ending << ": " << problems;
    }
    fs::remove_all(scratch("program-start-display"));
}

#endif

}  // namespace
