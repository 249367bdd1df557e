/*
 * Runs the downloader against local servers and checks progress, status, the files on disk and the
 * stored resume data. A download fetches an encrypted archive, saves it and unpacks it beside
 * itself, and its final status comes only after that. The callbacks append to two lists in the
 * fixture, and the tests pump the main run loop until the expected number of statuses is there.
 * Notifications from the application suspend and resume a transfer without a new call to download.
 */
#include "tests/Services/ServicesTestSupport.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Src/Services/DataManager.h"
#include "Src/Services/Downloader.h"
#include "Src/Services/RemoveBackgroundMetaDataModel.h"
#include "Src/Services/Unzipper.h"
#include "Platform/Zip/ZipExtractor.h"
#include "tests/Platform/Network/ScriptedServer.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class DownloaderTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        folder = fs::path(documents()) / "downloads";
        fs::create_directories(folder);
        // Big enough to be mid-transfer when the application leaves the foreground.
        std::string picture(300000, '\0');
        // The pattern repeats only every 251 bytes and is the same on each run, so the unpacked
        // file can be compared byte for byte.
        for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>((i * 7919) % 251);
        archive = makeArchive((folder / "source.zip").string(), {{"Basic_2.jpg", picture}}, Unzipper::password());
        // Only the bytes are needed for serving. The file has to go because some tests expect an
        // empty folder at the end.
        fs::remove(folder / "source.zip");
        pictureBytes = picture;
    }

    // Every download is saved under the same name, whatever the address, so all tests can look for
    // Basic_2.jpg. The callbacks write to the fixture and add to the lists, so tests with several
    // rounds clear them.
    void startDownload(const std::shared_ptr<Downloader>& downloader, const std::string& address) {
        downloader->download(*URL::string(address), URL::fileURL((folder / "Basic_2.jpg.zip").string()),
                             [this](float fraction) { progress.push_back(fraction); },
                             [this](DownloadStatus status) { statuses.push_back(status); });
    }

    fs::path folder;
    std::string archive;
    std::string pictureBytes;
    std::vector<float> progress;
    std::vector<DownloadStatus> statuses;
};

TEST_F(DownloaderTest, DownloadReportsProgressAndUnpacks) {
    LoopbackServer server;
    server.serve("/packs/Basic_2.jpg.zip", archive);
    ConsoleCapture console;
    auto downloader = Downloader::make();
    startDownload(downloader, server.url("/packs/Basic_2.jpg.zip"));
    startDownload(downloader, server.url("/packs/Basic_2.jpg.zip"));  // refused while running
    ASSERT_TRUE(pumpUntil([&] { return !statuses.empty(); }));
    // Work still queued is run here, so a second status from the refused call would show up in the
    // comparison.
    RunLoop::main().runUntilIdle();

    EXPECT_EQ(statuses, std::vector<DownloadStatus>{DownloadStatus::downloadCompleted});
    ASSERT_FALSE(progress.empty());
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_EQ(readFile((folder / "Basic_2.jpg").string()), pictureBytes);
    // After a success the archive stays next to the unpacked picture.
    EXPECT_TRUE(fs::exists(folder / "Basic_2.jpg.zip"));
    EXPECT_EQ(console.count("Event: Downloader: Already downloading..."), 1);
    EXPECT_EQ(console.count("Event: Downloader:: download Success Basic_2.jpg.zip"), 1);
    // A finished download must leave no resume data, or the next start for this address would try
    // to resume it.
    EXPECT_FALSE(UserDefaults::standard()->dataForKey(server.url("/packs/Basic_2.jpg.zip") + "_data"));
}

TEST_F(DownloaderTest, FailuresReportFailedAndLeaveNoArchive) {
    LoopbackServer server;
    server.fail("/missing.zip", 404);
    server.cut("/cut.zip", archive);
    // The shortened archive is served as a complete file, so the transfer itself succeeds. A ZIP
    // file keeps its directory at the end, so the missing 200 bytes are noticed only on unpacking.
    server.serve("/damaged.zip", archive.substr(0, archive.size() - 200));
    server.serve("/plain.zip", "not a zip at all");
    for (const char* path : {"/missing.zip", "/cut.zip", "/damaged.zip", "/plain.zip"}) {
        SCOPED_TRACE(path);
        statuses.clear();
        ConsoleCapture console;
        auto downloader = Downloader::make();
        startDownload(downloader, server.url(path));
        ASSERT_TRUE(pumpUntil([&] { return !statuses.empty(); }));
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(statuses, std::vector<DownloadStatus>{DownloadStatus::downloadFailed});
        EXPECT_FALSE(fs::exists(folder / "Basic_2.jpg"));
        EXPECT_EQ(console.count("Event: Downloader:: download Success"), 0);
        // The saved archive must be gone as well, even in the two cases where it arrived
        // completely.
        EXPECT_TRUE(fs::is_empty(folder));
        // Removes any resume data that the failed attempt stored for this address.
        UserDefaults::standard()->removeObject(server.url(path) + "_data");
    }
}

TEST_F(DownloaderTest, ResumeDataThatFailsIsDropped) {
    LoopbackServer server;
    server.serve("/Basic_2.jpg.zip", archive);
    const std::string key = server.url("/Basic_2.jpg.zip") + "_data";
    // The key must match the one the downloader builds from the address, or the bytes would not be
    // found and a normal download would start.
    UserDefaults::standard()->set(Data::fromString("stale bytes from another build"), key);
    ConsoleCapture console;
    auto downloader = Downloader::make();
    startDownload(downloader, server.url("/Basic_2.jpg.zip"));
    // This is checked before the run loop is pumped, so the report has to come from within the
    // call to download itself.
    EXPECT_EQ(progress, std::vector<float>{0.0f});  // the last fraction, reported at once
    EXPECT_TRUE(console.contains("Event: Downloader:: resume action"));
    ASSERT_TRUE(pumpUntil([&] { return !statuses.empty(); }));
    EXPECT_EQ(statuses, std::vector<DownloadStatus>{DownloadStatus::downloadFailed});
    // The failed attempt must drop the bytes. Otherwise each further start would pick them up and
    // fail again.
    EXPECT_FALSE(UserDefaults::standard()->dataForKey(key));

    // The same downloader can be started again after a failure. With the resume data gone it
    // fetches the whole file.
    startDownload(downloader, server.url("/Basic_2.jpg.zip"));
    ASSERT_TRUE(pumpUntil([&] { return statuses.size() == 2; }));
    EXPECT_EQ(statuses.back(), DownloadStatus::downloadCompleted);
}

TEST_F(DownloaderTest, FullDiskWhileUnpackingLeavesNothingBehind) {
    LoopbackServer server;
    server.serve("/Basic_2.jpg.zip", archive);
    // Returning false makes each write during unpacking fail, as on a full disk, while the
    // transfer and the saving of the archive go through.
    ZipExtractor::setWriteHook([](std::size_t) { return false; });
    auto downloader = Downloader::make();
    startDownload(downloader, server.url("/Basic_2.jpg.zip"));
    ASSERT_TRUE(pumpUntil([&] { return !statuses.empty(); }));
    // The hook belongs to the class and not to one extractor, so it has to be taken out before
    // other tests unpack anything.
    ZipExtractor::setWriteHook(nullptr);
    EXPECT_EQ(statuses, std::vector<DownloadStatus>{DownloadStatus::downloadFailed});
    EXPECT_TRUE(fs::is_empty(folder));
}

// Runs once with a server that honours ranges and once with one that does not. Both must end with
// the same file and the same two requests.
TEST_F(DownloaderTest, BackgroundSuspendsAndForegroundResumesByRange) {
    for (bool rangesSupported : {true, false}) {
        SCOPED_TRACE(rangesSupported);
        statuses.clear();
        progress.clear();
        fs::remove_all(folder);
        fs::create_directories(folder);
        ScriptedServer server(stallingFile(archive, rangesSupported));
        auto downloader = Downloader::make();
        startDownload(downloader, server.url("/Basic_2.jpg.zip"));
        // Waits until a good part has arrived. The server stalls halfway, so the transfer is
        // surely unfinished when the notification is posted.
        ASSERT_TRUE(pumpUntil([&] { return downloader->lastDownloadProgress() > 0.3f; }));

        NotificationCenter::defaultCenter().post(UIApplicationDidEnterBackgroundNotification);
        ASSERT_TRUE(pumpUntil([&] { return !statuses.empty(); }));
        // Going to the background is reported as cancelled and not as failed, and the resume data
        // is kept for the next step.
        EXPECT_EQ(statuses, std::vector<DownloadStatus>{DownloadStatus::cancelled});
        EXPECT_TRUE(downloader->shouldResumeDownload());
        EXPECT_TRUE(UserDefaults::standard()->dataForKey(server.url("/Basic_2.jpg.zip") + "_data"));

        server.release();  // the file is served whole (or by range) from now on
        // Any of the three notifications resumes a suspended transfer.
        NotificationCenter::defaultCenter().post(rangesSupported ? UIApplicationWillEnterForegroundNotification
                                                                 : UIApplicationWillTerminateNotification);
        // The second status comes through the callbacks given at the start, since the test does
        // not call download again.
        ASSERT_TRUE(pumpUntil([&] { return statuses.size() == 2; }));
        EXPECT_EQ(statuses.back(), DownloadStatus::downloadCompleted);
        EXPECT_EQ(readFile((folder / "Basic_2.jpg").string()), pictureBytes);
        // One request to resume, never a refused range and a restart.
        const std::string resumed =
            "GET /Basic_2.jpg.zip Range: bytes=" + std::to_string(archive.size() / 2) + "- If-Range: \"v1\"";
        // The range starts at half the archive, where the server stalled. If ranges are not
        // supported, the answer to this same request is the whole file, and it has to be accepted
        // without asking a third time.
        EXPECT_EQ(server.summaries(), (std::vector<std::string>{"GET /Basic_2.jpg.zip", resumed}));
    }
}

}  // namespace
