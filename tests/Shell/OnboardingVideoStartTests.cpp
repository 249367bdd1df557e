// A first start whose video module opens late, as from a cold disk: the first onboarding page's
// video waits for its frames, then plays them, before the page moves on.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <string>

#include "ProgramLaunch.h"

namespace {

using namespace ProgramLaunch;

#if defined(DEFERRED_MODULE) && defined(SLOW_MODULE_OPEN)

std::size_t countOf(const std::string& text, const std::string& line) {
    std::size_t count = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++count;
    return count;
}

TEST(OnboardingVideoStart, TheFirstPageShowsItsVideoFromItsFirstFrameHoweverLateTheModuleComes) {
    const Installation at = install("onboarding-video-start");
    std::vector<std::string> settings = settingsFor(at);
    // Longer than the page's 3 s video: a clock that ran without frames would end it unseen.
    const char* asan = std::getenv("ASAN_OPTIONS");
    settings.insert(settings.end(),
                    {std::string("LD_PRELOAD=") + SLOW_MODULE_OPEN, "BRELLUM_SLOW_LOAD_SECONDS=5",
                     "BRELLUM_SLOW_LOAD_MARKER=" + (at.root / "loading").string(),
                     // The preloaded library comes before the sanitizer's runtime.
                     std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"});
    const pid_t program = start(at, settings);
    ASSERT_GT(program, 0);

    const std::string played = "Player Seek Time (play)", ended = "Player Seek Time (Pause) 3.000000";
    EXPECT_TRUE(eventually([&] { return contentsOf(at.root / "out").find(ended) != std::string::npos; }))
        << "the first page's video never ended:\n" << contentsOf(at.root / "out");
    kill(program, SIGTERM);
    EXPECT_EQ(statusOnceEnded(program, std::chrono::seconds(60)), 0);
    EXPECT_TRUE(std::filesystem::exists(at.root / "loading"));

    const std::string out = contentsOf(at.root / "out");
    const std::size_t from = out.find(played), to = out.find(ended);
    ASSERT_NE(from, std::string::npos) << out;
    ASSERT_LT(from, to) << out;
    // The page logs this on each of its millisecond ticks while no frame can be taken from the
    // video: a tick comes only once frames do, so the first frames are there almost at once.
    EXPECT_LT(countOf(out.substr(from, to - from), "updatePlayerThumb  Updated"), 100u);

    const std::string problems = contentsOf(at.root / "err");
    EXPECT_EQ(problems.find("the main thread waits"), std::string::npos) << problems;
    std::filesystem::remove_all(scratch("onboarding-video-start"));
}

#endif

}  // namespace
