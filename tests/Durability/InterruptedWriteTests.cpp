// Every file that matters is written whole or not at all: a writer process is killed at
// chosen points of each write, and the next start finds the previous content or the new
// one complete, never half a file under the final name, and no leftovers.
#include "Platform/Foundation/DurableFile.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Network/URLSession.h"
#include "Platform/Photos/PHLibraryStore.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/Zip/ZipWriter.h"
#include "tests/Platform/Network/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs a separate writer program against a throwaway home directory and compares what is on disk
// after it was stopped or allowed to finish. Each round puts an earlier content in place, starts
// the writer through runWriter with a kill point in its environment, performs the clean-up of a
// restart and then reads the result. The writer has to be a process of its own, since SIGKILL
// leaves it no chance to tidy up and the test must survive it. The expected content follows from
// whether the writer really was killed, because a byte budget larger than the write never
// triggers.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Either a byte budget or a named point; with both empty the writer runs to its end.
struct KillPoint {
    std::optional<std::uint64_t> afterBytes;
    std::optional<std::string> at;
};

std::string describe(const KillPoint& point) {
    if (point.afterBytes) return "after " + std::to_string(*point.afterBytes) + " bytes";
    return point.at ? *point.at : "never";
}

// From before the first byte to after the rename, and a run that is not stopped.
const std::vector<KillPoint> kKillPoints = {
    {0, {}}, {1, {}}, {700, {}}, {9000, {}}, {{}, "beforeRename"}, {{}, "afterRename"}, {{}, {}}};

// A file that cannot be opened reads as an empty string, so a missing file fails a comparison with
// expected content that is not empty.
std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, closed at the end of the statement, so the bytes have left this
// process's buffer before a writer is started.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Repeatable pseudo-random bytes: the same seed gives the same content, and different seeds keep
// the old and new files apart. The seed wraps at 32 bits and its top byte is used; seed 1 becomes
// 1015568748, whose top byte is 60.
std::string noise(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    for (auto& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    return bytes;
}

std::string pngOf(int width, int height, std::uint8_t red) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = red;
        // Counts pixels rather than bytes and wraps at 251, so pixel 300 gets 49 and neighbouring
        // pixels differ.
        pixels[i + 1] = static_cast<std::uint8_t>(i / 4 % 251);
        pixels[i + 2] = 60;
        pixels[i + 3] = 255;
    }
    const auto png = UIImage::create(CGImage::create(width, height, std::move(pixels)))->pngData();
    return png->toString();
}

class InterruptedWriteTest : public ::testing::Test {
protected:
    // Deletes Pictures, Documents and tmp under the home directory, so the tests must run with a
    // home that holds nothing of value. The error code keeps a failed removal from throwing.
    void SetUp() override {
        home = FileManager::defaultManager().homeDirectory();
        library = home / "Pictures";
        std::error_code ignored;
        fs::remove_all(library, ignored);
        fs::remove_all(home / "Documents", ignored);
        fs::remove_all(home / "tmp", ignored);
    }

    // Runs the writer with the kill point; true when it was killed.
    static bool runWriter(const std::vector<std::string>& arguments, const KillPoint& point) {
        std::vector<std::string> environment;
        // The child gets exactly the list handed to execve, so the inherited variables are copied
        // before the kill point is added.
        for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
        if (point.afterBytes) environment.push_back("BRELLUM_KILL_AFTER_BYTES=" + std::to_string(*point.afterBytes));
        if (point.at) environment.push_back("BRELLUM_KILL_AT=" + *point.at);
        std::vector<std::string> command{DURABLE_WRITER};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const pid_t child = spawn(command, environment);
        return waitFor(child);
    }

    // The pointer arrays borrow the characters of the two string lists, which have to stay
    // unchanged until the fork. Both arrays are built beforehand, leaving the child nothing to do
    // but execve. If that fails, _exit(127) ends the child without running the exit handlers or
    // flushing the buffers it copied from the test process.
    static pid_t spawn(const std::vector<std::string>& command, const std::vector<std::string>& environment) {
        std::vector<char*> argv, envp;
        for (const auto& text : command) argv.push_back(const_cast<char*>(text.c_str()));
        for (const auto& text : environment) envp.push_back(const_cast<char*>(text.c_str()));
        // execve finds the end of each array by its null pointer.
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        return child;
    }

    // Reaps the child and tells a planned stop from a normal end. SIGKILL gives true; a normal
    // exit must have code 0, so the 127 of a failed start is reported as a failure.
    static bool waitFor(pid_t child) {
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGKILL;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed on its own";
        return false;
    }

    // What the next start does, then: nothing half-written may be left anywhere.
    void restartAndExpectCleanStart() {
        // The clean-up comes before the walk, so the walk judges what a restarted program would
        // see and not the state at the moment of the kill.
        DurableFile::removeStaleTemporaries(home.string(), true);
        PHLibraryStore restarted(library.string());
        URLSession::removeUnresumableDownloads(URLSessionConfiguration::defaultSessionConfiguration(), {});
        for (const fs::path& root : {home, library}) {
            std::error_code error;
            // The error code overloads make a root that does not exist, or a failing step, end the
            // loop instead of throwing.
            for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
                const std::string name = it->path().filename().string();
                EXPECT_FALSE(DurableFile::isTemporaryName(name) || it->path().extension() == ".part")
                    << it->path() << " was left behind";
            }
        }
    }

    fs::path home, library;
};

TEST_F(InterruptedWriteTest, PreferencesKeepTheirOldValuesOrTakeTheNewOnes) {
    const std::string before(2000, 'o'), after(3000, 'n');
    for (const KillPoint& point : kKillPoints) {
        SCOPED_TRACE(describe(point));
        // The old value is set again in each round, since a finished run leaves the new one
        // behind.
        UserDefaults::suite("Durability")->set(before, "value");
        UserDefaults::resetForTesting();
        const bool killed = runWriter({"preferences", "Durability", "value", after}, point);
        restartAndExpectCleanStart();
        // The value was changed by another process, so this process's own state is reset before it
        // reads.
        UserDefaults::resetForTesting();
        // The rename is the moment the new content counts: killed at afterRename means new, killed
        // earlier means old. An empty optional compares unequal to the text, so the byte budgets
        // fall on the old side.
        const bool expectNew = !killed || point.at == "afterRename";
        EXPECT_EQ(UserDefaults::suite("Durability")->stringForKey("value"), expectNew ? after : before);
    }
}

TEST_F(InterruptedWriteTest, APictureSavedToTheLibraryArrivesWholeOrNotAtAll) {
    const fs::path picture = home / "incoming.png";
    writeFile(picture, pngOf(64, 48, 200));
    for (const KillPoint& point : kKillPoints) {
        SCOPED_TRACE(describe(point));
        std::error_code ignored;
        fs::remove_all(library, ignored);
        // Occupies the first name, so an added picture lands in IMG_0002.JPG. It also gives the
        // count at the end its base: one picture if the writer was stopped early, two if the new
        // one arrived.
        writeFile(library / "IMG_0001.JPG", "earlier picture");
        const bool killed = runWriter({"library-add", library.string(), picture.string()}, point);
        restartAndExpectCleanStart();
        EXPECT_EQ(readFile(library / "IMG_0001.JPG"), "earlier picture");
        const bool expectNew = !killed || point.at == "afterRename";
        EXPECT_EQ(fs::exists(library / "IMG_0002.JPG"), expectNew);
        // Compared inside EXPECT_TRUE so that a failure prints the message and not the bytes of
        // both pictures.
        if (expectNew) EXPECT_TRUE(readFile(library / "IMG_0002.JPG") == readFile(picture)) << "half a picture";
        EXPECT_EQ(PHLibraryStore(library.string()).scan().size(), expectNew ? 2u : 1u);
    }
}

TEST_F(InterruptedWriteTest, AnEditBesideTheOriginalIsTheOldEditOrTheNewOneNeverAMix) {
    const fs::path oldRendered = home / "old-rendered.jpg", newRendered = home / "new-rendered.jpg";
    writeFile(oldRendered, noise(6000, 1));
    // Longer than the largest byte budget: a stop at 9000 falls before 12000 bytes are out, so no
    // budget lets the second edit become complete.
    writeFile(newRendered, noise(12000, 2));
    for (const KillPoint& point : kKillPoints) {
        SCOPED_TRACE(describe(point));
        std::error_code ignored;
        fs::remove_all(library, ignored);
        writeFile(library / "photo.jpg", "the original");
        PHLibraryStore store(library.string());
        ASSERT_TRUE(store.commitEdit("photo.jpg", PHAdjustmentData("org.brellum.test", "1.0", Data::fromString("first")),
                                     oldRendered.string(), nullptr));
        const bool killed =
            runWriter({"library-edit", library.string(), "photo.jpg", "second", newRendered.string()}, point);
        restartAndExpectCleanStart();
        const auto adjustment = store.adjustmentData("photo.jpg");
        ASSERT_TRUE(adjustment);
        // The edit's files are written inside a fresh folder first: a stop after one of those
        // renames may leave either edit, but never one file of each.
        const bool isNew = adjustment->data().toString() == "second";
        if (!killed) EXPECT_TRUE(isNew);
        if (killed && !point.at) EXPECT_FALSE(isNew);
        EXPECT_TRUE(readFile(store.displayPath("photo.jpg")) == readFile(isNew ? newRendered : oldRendered))
            << "the rendered picture belongs to the other edit";
        EXPECT_EQ(readFile(library / "photo.jpg"), "the original");
    }
}

TEST_F(InterruptedWriteTest, TheShareFileIsTheEarlierPictureOrTheNewOneComplete) {
    const fs::path picture = home / "shared.png", target = home / "tmp" / "share.jpg";
    writeFile(picture, pngOf(120, 80, 30));
    // Encoded here from the same picture at quality 1.0, as the reference for the writer's output.
    // The comparison is byte for byte, so it relies on both processes encoding alike.
    const std::string fresh = UIImage::contentsOfFile(picture.string())->jpegData(1.0)->toString();
    for (const KillPoint& point : kKillPoints) {
        SCOPED_TRACE(describe(point));
        // Written anew in each round, because a completed run has replaced it.
        writeFile(target, "earlier share file");
        const bool killed = runWriter({"share", picture.string(), target.string()}, point);
        restartAndExpectCleanStart();
        const bool expectNew = !killed || point.at == "afterRename";
        EXPECT_TRUE(readFile(target) == (expectNew ? fresh : "earlier share file")) << "the share file is neither";
    }
}

TEST_F(InterruptedWriteTest, UnpackedContentAppearsOnlyWhenEveryEntryIsWhole) {
    const fs::path archive = home / "item.zip", destination = home / "Documents" / "Frames";
    const std::string first = noise(20000, 3), second = noise(30000, 4);
    {
        // The block ends the ZipWriter's life before a writer process opens the archive.
        ZipWriter writer(archive.string());
        writer.addFile("asset.png", std::vector<unsigned char>(first.begin(), first.end()), std::string("pw"));
        writer.addFile("thumb/thumb.png", std::vector<unsigned char>(second.begin(), second.end()), std::string("pw"));
    }
    // The entries unpack to 20000 and 30000 bytes. Taken in that order, 15000 stops inside the
    // first, 40000 stops 20000 bytes into the second, and 1000000 is more than both together, so
    // that run finishes.
    for (std::uint64_t budget : {0ull, 1ull, 15000ull, 40000ull, 1000000ull}) {
        SCOPED_TRACE("after " + std::to_string(budget) + " bytes");
        std::error_code ignored;
        fs::remove_all(destination, ignored);
        writeFile(destination / "asset.png", "earlier asset");
        const bool killed = runWriter({"unpack", archive.string(), destination.string(), "pw"}, {budget, {}});
        restartAndExpectCleanStart();
        // Even when the first entry was already complete, a stop in the second must leave the
        // earlier asset: the entries appear together or not at all.
        EXPECT_TRUE(readFile(destination / "asset.png") == (killed ? "earlier asset" : first));
        EXPECT_EQ(fs::exists(destination / "thumb/thumb.png"), !killed);
        if (!killed) EXPECT_TRUE(readFile(destination / "thumb/thumb.png") == second);
    }
}

TEST_F(InterruptedWriteTest, ADownloadStoppedMidwayLeavesThePreviousArchiveAndNoPartialFile) {
    const std::string payload = noise(256 * 1024, 5);
    LoopbackServer server;
    // A slow body: a stop is sure to fall inside it.
    server.routes().Get("/archive.zip", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(payload.size(), "application/zip",
                                      [&](size_t offset, size_t length, httplib::DataSink& sink) {
                                          // At most 4096 bytes go out per call, so the 262144
                                          // bytes take at least 64 calls and, at 5 ms each, about
                                          // a third of a second.
                                          std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                          sink.write(payload.data() + offset, std::min<size_t>(length, 4096));
                                          return true;
                                      });
    });
    server.start();
    const fs::path destination = home / "Documents" / "item.zip";
    const fs::path downloads = URLSessionConfiguration::defaultSessionConfiguration().downloadDirectory;

    writeFile(destination, "earlier archive");
    // Started with spawn and not runWriter, because the test needs the process id while the
    // download is still running. Its environment holds just the home directory, which makes it use
    // the download folder watched below.
    const pid_t child = spawn({DURABLE_WRITER, "download", server.url("/archive.zip"), destination.string()},
                              {std::string("BRELLUM_HOME=") + home.string()});
    // Stopped once part of the body is on disk.
    bool partial = false;
    // Polls for up to 2000 rounds of 5 ms, about ten seconds, so a download that never starts
    // fails the test instead of hanging it.
    for (int i = 0; i < 2000 && !partial; ++i) {
        std::error_code error;
        for (fs::directory_iterator it(downloads, error), end; !error && it != end; it.increment(error))
            partial = partial || (it->path().extension() == ".part" && fs::file_size(it->path(), error) > 0);
        if (!partial) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(partial);
    ::kill(child, SIGKILL);
    EXPECT_TRUE(waitFor(child));
    // Read before the clean-up, so the earlier archive is shown to be untouched by the stop itself
    // and not restored afterwards.
    EXPECT_EQ(readFile(destination), "earlier archive");
    restartAndExpectCleanStart();

    // The same download without a kill point, to show that the stopped attempt and its clean-up do
    // not stand in the way of a later one.
    EXPECT_FALSE(runWriter({"download", server.url("/archive.zip"), destination.string()}, {}));
    EXPECT_TRUE(readFile(destination) == payload) << "the download is not whole";
    restartAndExpectCleanStart();
}

}  // namespace
