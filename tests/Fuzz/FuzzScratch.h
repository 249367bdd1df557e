#pragma once
// A private scratch folder for the fuzz targets that touch the disk: the application
// home points into it, and it is removed when the process ends.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzz {

inline const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/brellum-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        setenv("BRELLUM_HOME", (pattern + "/home").c_str(), 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchFolder(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

}  // namespace fuzz
