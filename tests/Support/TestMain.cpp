// Every test process runs in a fresh, private application home that is removed afterwards,
// on the manual run-loop clock, with the test thread as the main thread.
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/RunLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Each test starts at time 0 with nothing pending from the test before.
class FreshRunLoop : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { RunLoop::main().useManualClock(true); }
};

bool isDeathTestChild(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind("--gtest_internal_run_death_test", 0) == 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    bool deathTestChild = isDeathTestChild(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Worker threads outlive tests: death tests must start a fresh process, not fork this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    markCurrentThreadAsMain();
    RunLoop::main().useManualClock(true);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRunLoop);
    if (deathTestChild) return RUN_ALL_TESTS();  // keeps the parent's home
    std::string pattern = (std::filesystem::temp_directory_path() / "brellum-test-XXXXXX").string();
    const char* home = mkdtemp(pattern.data());
    if (home == nullptr) return 1;
    setenv("BRELLUM_HOME", home, 1);
    // Saved pictures stay inside the test home, never in the user's own library.
    setenv("BRELLUM_PHOTO_LIBRARY", (std::string(home) + "/Pictures").c_str(), 1);
    int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
