/*
 * Builds small archives with ZipWriter, unpacks them with ZipExtractor, and checks both the
 * reported result and the exact names left on disk. Data runs from makeArchive through the extract
 * helper into an Outcome, and expectOnly then compares the destination tree with a list. Tests
 * that need files, folders or links of the user's put them into the destination before extracting.
 * The results are read as soon as the call returns, so the completion callback has to run before
 * that. The write hook is static state shared by all tests, which is why the fixture clears it
 * after each one.
 */
#include "Platform/Zip/ZipExtractor.h"
#include "Platform/Zip/ZipWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The extract helper uses this key by default, so tests whose entries are written without a
// password pass std::nullopt instead.
const std::string password = "test-secret";

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison and not as an exception.
std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The defaults describe a completion that was not called. Since succeeded is false then too, tests
// that expect a failure also look at error or called, or a silent return would pass for a failure.
struct Outcome {
    bool called = false;
    bool succeeded = false;
    std::optional<ZipError> error;
    std::string path;
};

// The callback writes to a local through a reference, so it must run before ZipExtractor::extract
// returns; a later call would touch a dead object.
Outcome extract(const fs::path& archive, const fs::path& destination, bool overwrite = false,
                std::optional<std::string> key = password) {
    Outcome outcome;
    ZipExtractor::extract(archive, destination, overwrite, key, nullptr,
                          [&](const std::string& path, bool ok, const std::optional<ZipError>& error) {
                              // The first completion sets called, so a second one for the same
                              // extraction fails here.
                              EXPECT_FALSE(outcome.called);
                              // The braces fill Outcome in declaration order: called, succeeded,
                              // error, path. Reordering its fields means changing this line and
                              // the direct assignment in the ceiling test.
                              outcome = {true, ok, error, path};
                          });
    return outcome;
}

class ZipExtractorTest : public ::testing::Test {
protected:
    // The folder carries the test's name, which keeps tests of this fixture out of each other's
    // files. The environment variable has to be set, because building a path from a null pointer
    // is undefined.
    void SetUp() override {
        root = fs::path(std::getenv("BRELLUM_HOME")) /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A failed or interrupted run leaves its files behind, and they would spoil the exact
        // listings.
        fs::remove_all(root);
        fs::create_directories(root);
        // Only the path is set here. The folder does not exist yet, so tests that seed it create
        // it themselves, and the others leave that to the extractor.
        destination = root / "out";
    }
    // Hooks capture locals of the test by reference. One left in place would run in a later test
    // on variables that are gone.
    void TearDown() override { ZipExtractor::setWriteHook(nullptr); }

    // The writer is closed, and the result of closing checked, before the path is handed out, so
    // the extractor reads a finished archive. EXPECT is used because ASSERT only compiles in
    // functions that return void.
    fs::path makeArchive(const std::string& name, const std::function<void(ZipWriter&)>& fill) {
        const fs::path path = root / name;
        ZipWriter writer(path);
        EXPECT_TRUE(writer.isOpen());
        fill(writer);
        EXPECT_TRUE(writer.close());
        return path;
    }

    // Three entries: a file at the top, a folder of its own, and a file inside that folder. The
    // 100000 bytes matter to the full-disk test, whose limit lies below them.
    fs::path packArchive() {
        return makeArchive("pack.zip", [](ZipWriter& zip) {
            zip.addFile("top.txt", "top", password);
            zip.addDirectory("Gold Swirl 2");
            zip.addFile("Gold Swirl 2/gold_swirl_2_icon.png", std::string(100000, 'x'), password);
        });
    }

    // Only the given names (relative to the destination) exist, and no staging folder.
    void expectOnly(std::vector<std::string> expected) {
        std::vector<std::string> found;
        // A destination that was never created counts as empty, so expectOnly({}) accepts an
        // extractor that removes the folder as well as one that leaves it bare.
        if (fs::exists(destination))
            for (auto& item : fs::recursive_directory_iterator(destination))
                found.push_back(item.path().lexically_relative(destination).string());
        // Directory order is unspecified, so both lists are sorted before comparing; expected is
        // taken by value for that reason.
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
    }

    fs::path root;
    // Lies beside the archives and not around them, so the archives do not appear in the listings.
    fs::path destination;
};

TEST_F(ZipExtractorTest, ExtractsEncryptedEntriesWithProgress) {
    const fs::path archive = packArchive();
    std::vector<std::uint64_t> steps;
    bool ok = false;
    // Packs both numbers into one, so a single comparison checks count, order and total: entry 2
    // of 3 becomes 2 * 10 + 3 = 23.
    ZipExtractor::extract(archive, destination, false, password,
                          [&](std::uint64_t entry, std::uint64_t total) { steps.push_back(entry * 10 + total); },
                          [&](const std::string& path, bool succeeded, const std::optional<ZipError>& error) {
                              ok = succeeded && !error;
                              EXPECT_EQ(path, archive.string());
                          });
    EXPECT_TRUE(ok);
    // One report per entry, counted from 1, with the folder entry included.
    EXPECT_EQ(steps, (std::vector<std::uint64_t>{13, 23, 33}));
    EXPECT_EQ(readText(destination / "top.txt"), "top");
    EXPECT_EQ(fs::file_size(destination / "Gold Swirl 2" / "gold_swirl_2_icon.png"), 100000u);
    expectOnly({"top.txt", "Gold Swirl 2", "Gold Swirl 2/gold_swirl_2_icon.png"});
}

TEST_F(ZipExtractorTest, SecondExtractionKeepsExistingFilesUnlessOverwriting) {
    const fs::path archive = packArchive();
    ASSERT_TRUE(extract(archive, destination).succeeded);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next extraction starts.
    std::ofstream(destination / "top.txt") << "changed";

    // Without overwriting, a file that is already there is skipped and the extraction still counts
    // as a success.
    EXPECT_TRUE(extract(archive, destination).succeeded);
    EXPECT_EQ(readText(destination / "top.txt"), "changed");

    EXPECT_TRUE(extract(archive, destination, true).succeeded);
    EXPECT_EQ(readText(destination / "top.txt"), "top");
}

TEST_F(ZipExtractorTest, BadArchivesFailWithoutLeavingFiles) {
    const fs::path good = packArchive();
    const fs::path truncated = root / "truncated.zip";
    {
        std::ifstream in(good, std::ios::binary);
        // The parentheses around the first iterator keep the line from being parsed as a function
        // declaration.
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // A zip file keeps its central directory at the end, so cutting off the second half
        // removes the list of entries.
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    const fs::path notZip = root / "text.zip";
    std::ofstream(notZip) << "plain text";

    struct Case {
        const char* label;
        fs::path archive;
        // An empty optional means that no password is given at all, which is expected to report
        // the same code as a wrong one.
        std::optional<std::string> key;
        ZipError::Code code;
    };
    const Case cases[] = {
        {"wrong password", good, std::string("other-pass1"), ZipError::Code::wrongPassword},
        {"no password", good, std::nullopt, ZipError::Code::wrongPassword},
        {"truncated", truncated, password, ZipError::Code::damaged},
        {"not a zip", notZip, password, ZipError::Code::damaged},
        {"missing", root / "missing.zip", password, ZipError::Code::cannotOpen},
    };
    // The cases share one destination, so each must leave it empty for the next listing to mean
    // anything.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Outcome outcome = extract(c.archive, destination, false, c.key);
        EXPECT_TRUE(outcome.called);
        EXPECT_FALSE(outcome.succeeded);
        // ASSERT leaves the test here, because the next line dereferences the optional.
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_EQ(outcome.error->code, c.code);
        expectOnly({});
    }
}

TEST_F(ZipExtractorTest, EntriesThatWouldLeaveTheDestinationAreRefused) {
    // From root/out, both "../evil.txt" and "a/../../evil.txt" come out at root/evil.txt. The
    // backslash form must be refused too, although a backslash is an ordinary character in POSIX
    // file names.
    const std::vector<std::function<void(ZipWriter&)>> unsafe = {
        [](ZipWriter& zip) { zip.addFile("../evil.txt", "x"); },
        [](ZipWriter& zip) { zip.addFile("/tmp/evil.txt", "x"); },
        [](ZipWriter& zip) { zip.addFile("a/../../evil.txt", "x"); },
        [](ZipWriter& zip) { zip.addFile("a\\..\\..\\evil.txt", "x"); },
        [](ZipWriter& zip) { zip.addSymbolicLink("link", "/etc"); },
    };
    for (std::size_t i = 0; i < unsafe.size(); ++i) {
        SCOPED_TRACE(i);
        const fs::path archive = makeArchive("unsafe" + std::to_string(i) + ".zip", [&](ZipWriter& zip) {
            // An acceptable entry comes first, so the empty listing below also proves that one bad
            // entry refuses the whole archive.
            zip.addFile("fine.txt", "fine");
            unsafe[i](zip);
        });
        const Outcome outcome = extract(archive, destination, false, std::nullopt);
        EXPECT_FALSE(outcome.succeeded);
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_EQ(outcome.error->code, ZipError::Code::damaged);
        expectOnly({});
        // expectOnly looks only inside the destination; this checks the folder above it, where
        // "../evil.txt" would land.
        EXPECT_FALSE(fs::exists(root / "evil.txt"));
    }
}

TEST_F(ZipExtractorTest, ExistingLinkInDestinationIsNotFollowed) {
    const fs::path outside = root / "outside";
    fs::create_directories(outside);
    fs::create_directories(destination);
    // The entry name sub/file.txt is harmless by itself. Only this link, already on disk, would
    // carry the write into outside.
    fs::create_directory_symlink(outside, destination / "sub");
    const fs::path archive = makeArchive("sub.zip", [](ZipWriter& zip) { zip.addFile("sub/file.txt", "x"); });
    EXPECT_FALSE(extract(archive, destination, false, std::nullopt).succeeded);
    EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(ZipExtractorTest, FullDiskFailsWithoutHalfWrittenFiles) {
    const fs::path archive = packArchive();
    std::size_t written = 0;
    // Returning false makes the write fail. The 3 bytes of top.txt pass, then the 100000-byte file
    // takes the total past 50000 in whatever pieces it is written.
    ZipExtractor::setWriteHook([&](std::size_t bytes) {
        written += bytes;
        return written < 50000;
    });
    const Outcome outcome = extract(archive, destination);
    EXPECT_FALSE(outcome.succeeded);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->code, ZipError::Code::writeFailed);
    // top.txt was complete before the failure, yet it must not be there either: the extraction
    // installs all or nothing.
    expectOnly({});
}

}  // namespace

namespace {

TEST_F(ZipExtractorTest, AFailedMoveInstallsNothing) {
    const fs::path outside = root / "outside";
    fs::create_directories(outside);
    struct Case {
        const char* label;
        std::function<void()> prepare;  // what already stands in the destination
        std::vector<std::string> left;  // all that the destination holds afterwards
    };
    const Case cases[] = {
        {"a file where a folder is needed", [&] { std::ofstream(destination / "sub") << "file"; }, {"sub"}},
        {"a link leading out", [&] { fs::create_directory_symlink(outside, destination / "sub"); }, {"sub"}},
    };
    // The entry that cannot be installed comes last, so first.txt and the new folder deeper have
    // to be absent afterwards even though nothing stood in their way.
    const fs::path archive = makeArchive("two.zip", [](ZipWriter& zip) {
        zip.addFile("first.txt", "first", password);
        zip.addFile("deeper/second.txt", "second", password);
        zip.addFile("sub/file.txt", "x", password);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // remove_all deletes a link itself and not what it leads to, so outside survives from one
        // case to the next.
        fs::remove_all(destination);
        fs::create_directories(destination);
        c.prepare();
        // Overwriting is on, which shows that it does not extend to replacing a file or a link
        // that stands where a folder is needed.
        const Outcome outcome = extract(archive, destination, true);
        EXPECT_FALSE(outcome.succeeded);
        ASSERT_TRUE(outcome.error.has_value());
        expectOnly(c.left);
        EXPECT_TRUE(fs::is_empty(outside));
    }
}

TEST_F(ZipExtractorTest, WhatAnArchiveUnpacksToHasACeiling) {
    const fs::path archive = makeArchive("big.zip", [](ZipWriter& zip) {
        zip.addFile("small.txt", "small", password);
        // Compresses to a few hundred bytes and declares its size honestly.
        zip.addFile("big.bin", std::string(300000, 'x'), password);
    });
    std::size_t written = 0;
    ZipExtractor::setWriteHook([&](std::size_t bytes) {
        written += bytes;
        return true;
    });
    // Calls the extractor directly because the helper has no parameter for the ceiling. The
    // entries hold 5 + 300000 = 300005 bytes, one more than the 300004 allowed, while neither
    // passes it alone, so the sum is what counts.
    Outcome outcome;
    ZipExtractor::extract(
        archive, destination, false, password, nullptr,
        [&](const std::string&, bool ok, const std::optional<ZipError>& error) {
            outcome = {true, ok, error, ""};
        },
        300004);
    EXPECT_FALSE(outcome.succeeded);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->code, ZipError::Code::tooLarge);
    EXPECT_EQ(written, 0u) << "refused before anything was written";
    expectOnly({});

    // The same archive through the helper, which passes no ceiling, so the refusal above came from
    // the limit and not from the archive.
    EXPECT_TRUE(extract(archive, destination).succeeded) << "no ceiling but the caller's";
}

}  // namespace

namespace {

// Bytes a text-mode round trip would spoil.
const std::string userBytes("user\0\xff\r\n\x80 original", 18);

// Binary mode keeps the null byte and the line ending in userBytes as they are, so the comparison
// is byte for byte.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

using Entries = std::vector<std::pair<std::string, std::string>>;  // name, content

TEST_F(ZipExtractorTest, ReplacedFilesWaitWhereNoEntryCanLand) {
    // Entries named like a place where replaced files might wait.
    const std::string names[] = {".replaced/0", ".replaced/1", "replaced/0", "entries/a.txt"};
    for (const std::string& name : names) {
        // Both orders are tried because the entry may land before or after the user's a.txt is
        // moved out of the way, and a clash could lose either file.
        for (const bool replacedFirst : {false, true}) {
            SCOPED_TRACE(name + (replacedFirst ? " before a.txt" : " after a.txt"));
            Entries entries = {{"a.txt", "archive a"}, {name, "archive " + name}};
            if (replacedFirst) std::swap(entries[0], entries[1]);
            const fs::path archive = makeArchive("collide.zip", [&](ZipWriter& zip) {
                for (const auto& [entry, content] : entries) zip.addFile(entry, content, password);
            });
            fs::remove_all(destination);
            fs::create_directories(destination);
            std::ofstream(destination / "a.txt", std::ios::binary) << userBytes;

            const Outcome outcome = extract(archive, destination, true);
            EXPECT_TRUE(outcome.succeeded);
            EXPECT_FALSE(outcome.error.has_value());
            EXPECT_EQ(readBytes(destination / "a.txt"), "archive a");
            EXPECT_EQ(readBytes(destination / name), "archive " + name);
            const fs::path folder = fs::path(name).parent_path();
            // For ".replaced/0" the list is a.txt, .replaced and .replaced/0. After a success,
            // nothing of the replaced file may remain in the destination.
            expectOnly({"a.txt", folder.string(), name});
        }
    }
}

// With the plain entries, a.txt replaces the user's file, sub/new.txt brings a new folder, and
// b.txt then meets a folder of that name. The first two steps have to be undone.
TEST_F(ZipExtractorTest, AnEntryThatCannotBeInstalledPutsBackAllBeforeIt) {
    struct Case {
        const char* label;
        Entries entries;
        bool fullFolder;  // the folder standing where b.txt goes holds a file of the user's
        bool overwrite;
    };
    const Entries plain = {{"a.txt", "archive a"}, {"sub/new.txt", "new"}, {"b.txt", "archive b"}};
    // Here the archive owns a name that a set-aside file might use, so undoing must not confuse
    // the archive's .replaced/1 with the user's a.txt.
    const Entries collide = {{".replaced/1", "archive r"}, {"a.txt", "archive a"}, {"sub/new.txt", "new"},
                             {"b.txt", "archive b"}};
    const Case cases[] = {
        {"a full folder where a later file goes", plain, true, true},
        {"the archive's own .replaced/1 moved before the replaced file", collide, true, true},
        {"an empty folder where a later file goes", plain, false, true},
        {"an empty folder, not overwriting", plain, false, false},
        {"a full folder, not overwriting", collide, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path archive = makeArchive("blocked.zip", [&](ZipWriter& zip) {
            for (const auto& [entry, content] : c.entries) zip.addFile(entry, content, password);
        });
        fs::remove_all(destination);
        // Creates the destination as well as a folder with the name of the last entry, which is
        // what blocks b.txt.
        fs::create_directories(destination / "b.txt");
        std::ofstream(destination / "a.txt", std::ios::binary) << userBytes;
        std::vector<std::string> before = {"a.txt", "b.txt"};
        if (c.fullFolder) {
            std::ofstream(destination / "b.txt" / "keep.txt", std::ios::binary) << userBytes;
            before.push_back("b.txt/keep.txt");
        }

        // An existing file is skipped when not overwriting, but a folder in a file's place is a
        // failure with either setting, even when it is empty.
        const Outcome outcome = extract(archive, destination, c.overwrite);
        EXPECT_FALSE(outcome.succeeded);
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_EQ(outcome.error->code, ZipError::Code::writeFailed);
        // Checks the content, since a listing of names would not notice the archive's a.txt left
        // in place of the user's.
        EXPECT_EQ(readBytes(destination / "a.txt"), userBytes);
        if (c.fullFolder) {
            EXPECT_EQ(readBytes(destination / "b.txt" / "keep.txt"), userBytes);
        }
        // sub and .replaced are not in the list, so folders made for the archive have to go along
        // with their files.
        expectOnly(before);
    }
}

}  // namespace

namespace {

// dest/link leads to dest/real, so two entry names can land on one file; the second must not
// take the first for a file of the user's (to set aside and later put back), nor replace it.
TEST_F(ZipExtractorTest, TwoNamesForOneFileAreRefusedAndLeaveTheUsersFilesAsTheyWere) {
    struct Case {
        const char* label;
        bool overwrite;
        bool usersFile;     // real/f.txt is the user's before extracting
        bool laterFailure;  // a third entry cannot be installed: a folder stands where it goes
        bool linkFirst;     // link/f.txt comes before real/f.txt in the archive
    };
    const Case cases[] = {
        {"not overwriting, nothing else fails", false, false, false, false},
        {"not overwriting, named through the link first", false, false, false, true},
        {"overwriting the user's file, a later entry fails", true, true, true, false},
        {"overwriting, no file of the user's, a later entry fails", true, false, true, false},
        {"overwriting the user's file through the link first, a later entry fails", true, true, true, true},
        {"overwriting the user's file, nothing else fails", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path archive = makeArchive("aliased.zip", [&](ZipWriter& zip) {
            // link/f.txt resolves to real/f.txt, so the second entry meets the file that the first
            // one has just brought.
            Entries entries = {{"real/f.txt", "archive first"}, {"link/f.txt", "archive second"}};
            if (c.linkFirst) std::swap(entries[0], entries[1]);
            if (c.laterFailure) entries.push_back({"block", "archive block"});
            for (const auto& [entry, content] : entries) zip.addFile(entry, content, password);
        });
        fs::remove_all(destination);
        fs::create_directories(destination / "real");
        // The relative target is resolved from the link's own folder, so it leads to
        // destination/real and stays inside the destination.
        fs::create_directory_symlink("real", destination / "link");
        std::ofstream(destination / "real" / "keep.txt", std::ios::binary) << userBytes;
        std::vector<std::string> before = {"real", "real/keep.txt", "link"};
        if (c.usersFile) {
            std::ofstream(destination / "real" / "f.txt", std::ios::binary) << userBytes;
            before.push_back("real/f.txt");
        }
        if (c.laterFailure) {
            fs::create_directories(destination / "block");
            before.push_back("block");
        }

        const Outcome outcome = extract(archive, destination, c.overwrite);
        EXPECT_FALSE(outcome.succeeded);
        // The code is damaged even where the folder named block would also stop the extraction.
        // This is an EXPECT that tolerates an empty error, so the checks on the user's files still
        // run.
        EXPECT_TRUE(outcome.error && outcome.error->code == ZipError::Code::damaged)
            << (outcome.error ? outcome.error->description : "no error");
        EXPECT_EQ(readBytes(destination / "real" / "keep.txt"), userBytes);
        if (c.usersFile) {
            // Names alone would not show whether f.txt holds the user's bytes or the archive's.
            // Where the user had no such file, the listing below proves that it is gone.
            EXPECT_EQ(readBytes(destination / "real" / "f.txt"), userBytes);
        }
        // The listing would also accept a real folder called link, so the type is checked
        // separately.
        EXPECT_TRUE(fs::is_symlink(destination / "link"));
        expectOnly(before);
    }
}

}  // namespace
