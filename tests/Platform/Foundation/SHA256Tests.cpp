/*
 * Checks the digest of a small regular file against the known SHA-256 of "abc" in lower-case hex,
 * and that other kinds of path give no digest.
 */
#include "Platform/Foundation/SHA256.h"
#include "tests/Support/FifoInPlace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

TEST(SHA256, DigestsRegularFilesOnlyAndNeverWaits) {
    const std::filesystem::path home = std::getenv("BRELLUM_HOME");
    const std::string file = (home / "abc.bin").string(), folder = (home / "folder.bin").string(),
                      fifo = (home / "fifo.bin").string();
    std::ofstream(file, std::ios::binary) << "abc";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(FifoInPlace::make(fifo));
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_EQ(sha256HexOfFile(file), abc);

    struct Case {
        const char* name;
        std::string path;
    };
    for (const Case& c : {Case{"missing", (home / "none.bin").string()}, Case{"a folder", folder},
                          Case{"a device", "/dev/null"}, Case{"a FIFO", fifo}}) {
        const auto digest = FifoInPlace::withoutAWriter(fifo, [&] { return sha256HexOfFile(c.path); });
        // Two optionals are nested here: an empty outer one means the call was still waiting on
        // the FIFO, while an empty inner one is the wanted refusal.
        ASSERT_TRUE(digest.has_value()) << c.name << ": waited for a writer";
        EXPECT_FALSE(digest->has_value()) << c.name;
    }
}
