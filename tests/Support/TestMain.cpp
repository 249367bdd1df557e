// Every test process runs in a fresh, private application home that is removed afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string pattern = (std::filesystem::temp_directory_path() / "brellum-test-XXXXXX").string();
    const char* home = mkdtemp(pattern.data());
    if (home == nullptr) return 1;
    setenv("BRELLUM_HOME", home, 1);
    int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
