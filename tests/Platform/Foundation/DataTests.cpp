#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/DurableFile.h"
#include "tests/Support/FifoInPlace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

// Reading a file and copying one take regular files only, and answer at once for anything else
// rather than wait on it: a FIFO would hold the reader until a writer comes.
TEST(Data, ReadsAndCopiesRegularFilesOnlyAndNeverWaits) {
    const std::filesystem::path home = std::getenv("BRELLUM_HOME");
    const std::string file = (home / "abc.bin").string(), folder = (home / "folder.bin").string(),
                      fifo = (home / "fifo.bin").string(), copy = (home / "copy.bin").string();
    std::ofstream(file, std::ios::binary) << "abc";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(FifoInPlace::make(fifo));
    EXPECT_EQ(Data::contentsOfFile(file), Data::fromString("abc"));
    ASSERT_TRUE(DurableFile::copy(file, copy));
    EXPECT_EQ(Data::contentsOfFile(copy), Data::fromString("abc"));
    // A file whose size the system does not know beforehand is read to its end.
    const auto status = Data::contentsOfFile("/proc/self/status");
    ASSERT_TRUE(status);
    EXPECT_NE(status->toString().find("Name:"), std::string::npos);

    struct Case {
        const char* name;
        std::string path;
    };
    for (const Case& c : {Case{"missing", (home / "none.bin").string()}, Case{"a folder", folder},
                          Case{"a device", "/dev/null"}, Case{"a FIFO", fifo}}) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto read = FifoInPlace::withoutAWriter(fifo, [&] { return Data::contentsOfFile(c.path, &error); });
        ASSERT_TRUE(read.has_value()) << "the read waited for a writer";
        EXPECT_FALSE(read->has_value());
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        const auto copied = FifoInPlace::withoutAWriter(fifo, [&] { return DurableFile::copy(c.path, copy); });
        ASSERT_TRUE(copied.has_value()) << "the copy waited for a writer";
        EXPECT_FALSE(*copied);
        EXPECT_EQ(Data::contentsOfFile(copy), Data::fromString("abc")) << "a failed copy touched its target";
    }
}
