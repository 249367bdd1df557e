// Long use of the object-removal editor in one process: twenty openings on a 2048-pixel
// photo, ten removals and an undo walk each. Prints resident memory after every opening;
// the 20th should stay within 10 % of the 2nd (the first one warms caches and pools).
#include "tests/Support/EditorSoak.h"

#include "Platform/Dispatch/DispatchQueue.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    const int openings = argc > 1 ? std::atoi(argv[1]) : 20;
    // A private home and library, as the tests use.
    std::string home = (std::filesystem::temp_directory_path() / "brellum-soak-XXXXXX").string();
    if (!mkdtemp(home.data())) return 1;
    setenv("BRELLUM_HOME", home.c_str(), 1);
    setenv("BRELLUM_PHOTO_LIBRARY", (home + "/Pictures").c_str(), 1);
    setenv("BRELLUM_RESOURCES", BRELLUM_RESOURCES_DIR, 0);
    markCurrentThreadAsMain();

    std::vector<double> megabytes;
    {
        EditorSoak soak;
        const auto picture = EditorSoak::picture(2048, 1536);
        for (int opening = 1; opening <= openings; ++opening) {
            auto clock = std::chrono::steady_clock::now();
            auto lap = [&clock] {
                const auto now = std::chrono::steady_clock::now();
                const double seconds = std::chrono::duration<double>(now - clock).count();
                clock = now;
                return seconds;
            };
            soak.open(picture);
            const double opened = lap();
            int removed = 0;
            for (int removal = 0; removal < 10; ++removal) removed += soak.removeObject(removal) ? 1 : 0;
            const double removing = lap();
            const int walked = soak.walkHistory();
            const double walking = lap();
            soak.close();
            megabytes.push_back(EditorSoak::residentBytes() / 1048576.0);
            std::printf("opening %2d: open %.2f s, %d removals %.2f s, %2d undo steps walked both ways %.2f s, "
                        "resident %.1f MB\n",
                        opening, opened, removed, removing, walked, walking, megabytes.back());
            std::fflush(stdout);
        }
    }
    if (megabytes.size() >= 2)
        std::printf("resident after the last opening / after the 2nd: %.3f (goal: at most 1.10)\n",
                    megabytes.back() / megabytes[1]);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return 0;
}
