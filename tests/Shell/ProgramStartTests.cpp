// The program as it is started: what the dynamic loader maps before main, and the refusal to
// run with a missing or altered model, now that the models are checked after the window shows.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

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

TEST(ProgramStart, AMissingOrAlteredModelStopsItWithItsMessage) {
    const fs::path work = fs::path(testing::TempDir()) / "program-start-models";
    const struct {
        const char* file;
        std::function<void(const fs::path&)> spoil;
        const char* problem;
    } cases[] = {
        {"face_detection_short_range.tflite", [](const fs::path& file) { fs::remove(file); }, "Model file missing: "},
        {"selfie_segmentation.tflite",
         [](const fs::path& file) {
             std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
             bytes.seekg(5000);
             const char kept = static_cast<char>(bytes.get());
             bytes.seekp(5000);
             bytes.put(static_cast<char>(~kept));
         },
         "Model file altered: "},
    };
    for (const auto& example : cases) {
        fs::remove_all(work);
        fs::create_directories(work / "models");
        fs::create_directories(work / "home");
        for (const auto& entry : fs::directory_iterator(MODELS_DIR))
            if (entry.path().extension() == ".tflite")
                fs::copy_file(entry.path(), work / "models" / entry.path().filename());
        const fs::path spoilt = work / "models" / example.file;
        example.spoil(spoilt);
        // A program that wrongly accepts the models would run on: the time limit ends it.
        const Outcome outcome =
            run("BRELLUM_HEADLESS=1 HOME='" + (work / "home").string() + "' BRELLUM_PHOTO_LIBRARY='" +
                (work / "home").string() + "' BRELLUM_MODELS='" + (work / "models").string() + "' timeout 300 '" +
                QUELMORAVINT_EXECUTABLE + "' 2>&1 >/dev/null");
        EXPECT_EQ(outcome.status, 1) << example.file;
        EXPECT_NE(outcome.output.find(std::string("Quelmoravint: ") + example.problem + spoilt.string()),
                  std::string::npos)
            << outcome.output;
        EXPECT_NE(outcome.output.find("(run scripts/setup and build again)"), std::string::npos) << outcome.output;
    }
    fs::remove_all(work);
}

}  // namespace
