/*
 * Takes the model manager from the address in the database through download, digest check,
 * unpacking and loading to a blended picture. The archive comes from servers inside the test
 * process or from the bundle, and a recording delegate keeps the order of events. A test publishes
 * an address, permits plain HTTP if the server needs it, starts the download and pumps the main
 * run loop until the downloading flag drops. Connection state, the zip write hook and the
 * application object are shared by the whole process, so what a test forces there has to be
 * undone.
 */
#include "Src/Inference/InpaintingModelManager.h"
#include "tests/Inference/InferenceTestSupport.h"
#include "tests/Services/ServicesTestSupport.h"
#include "tests/Platform/Network/ScriptedServer.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Reachability/Reachability.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/Foundation/SHA256.h"
#include "Platform/Zip/ZipExtractor.h"
#include "Src/Services/Unzipper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

namespace fs = std::filesystem;

namespace {

// Percentages are kept apart from the events, so that event lists can be compared exactly however
// many progress reports arrive.
class RecordingDelegate : public InpaintingModelManagerDelegate {
public:
    void downloadProgressDidChange(int percent) override { percents.push_back(percent); }
    void modelDownloadDidFail() override { events.push_back("fail"); }
    void modelDownloadDidStart() override { events.push_back("start"); }
    void modelDownloadDidSucceed() override { events.push_back("succeed"); }
    void noInternetConnection() override { events.push_back("offline"); }
    void notEnoughStorage() override { events.push_back("storage"); }
    void inpaintingDidStart() override { events.push_back("inpaintStart"); }
    void inpaintingDidFinish() override { events.push_back("inpaintFinish"); }
    std::vector<std::string> events;
    std::vector<int> percents;
};

class InpaintingModelManagerTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // Makes the outcome independent of the host's own network. The setting is static and
        // outlives the manager, which is why TearDown clears it.
        Reachability::forceConnection(Reachability::Connection::wifi);
        manager = InpaintingModelManager::make();
        manager->delegate = delegate;
        // Reads freeMB at the time of the call, so a test can change the free space after the
        // manager has been made.
        manager->freeDiskSpaceInMB = [this] { return freeMB; };
        const auto shipped = Bundle::main().pathForResource("brellumMLDependencies", "zip");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on
        // shippedArchive being filled.
        ASSERT_TRUE(shipped) << "no model archive in the build's bundle";
        shippedArchive = readFile(*shipped);
    }
    void TearDown() override {
        Reachability::forceConnection(std::nullopt);
        ServicesTest::TearDown();
    }

    // Points the database's "InpaintingModelLocation" at the address.
    void publishModelAt(const std::string& address) {
        const std::string document = documents() + "/../database.json";
        // The temporary stream closes at the end of this statement, so the document is complete on
        // disk before the database is pointed at it.
        std::ofstream(document) << "{\"InpaintingModelLocation\": \"" << address << "\"}";
        // Resolves the ".." in the path before it becomes a file URL.
        configureDatabase(URL::fileURL(fs::weakly_canonical(document).string()).absoluteString());
    }
    // The flag is also down when a download was refused and never began, so a true result says
    // nothing about success; the events tell that.
    bool downloadEnded() {
        return pumpUntil([&] { return !manager->isModelDownloading(); });
    }
    // Puts bytes where a finished download would be, without any of the download's checks. Binary
    // mode keeps them unchanged.
    void placeArchive(const std::string& bytes) { std::ofstream(manager->archiveURL().path(), std::ios::binary) << bytes; }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<InpaintingModelManager> manager;
    std::int64_t freeMB = 1000;
    std::string shippedArchive;
};

using Events = std::vector<std::string>;

}  // namespace

// Storage is checked before the connection, and 400 MB is the smallest amount that passes: 399
// reports "storage", while 400 gets as far as "offline". Neither refusal leaves the downloading
// flag or the disabled idle timer behind.
TEST_F(InpaintingModelManagerTest, ChecksStorageAndConnectionBeforeDownloading) {
    freeMB = 399;
    manager->downloadModel();
    EXPECT_EQ(delegate->events, Events{"storage"});
    EXPECT_FALSE(manager->isModelDownloading());

    freeMB = 400;
    Reachability::forceConnection(Reachability::Connection::unavailable);
    manager->downloadModel();
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(delegate->events, (Events{"storage", "offline"}));
    EXPECT_FALSE(manager->isModelDownloading());
    EXPECT_FALSE(UIApplication::shared()->isIdleTimerDisabled());
}

TEST_F(InpaintingModelManagerTest, DownloadsOneArchiveAtATimeAndChecksItsDigest) {
    LoopbackServer server;
    server.serve("/brellumMLDependencies.zip", shippedArchive);
    publishModelAt(server.url("/brellumMLDependencies.zip"));
    manager->allowedSchemes.insert("http");  // the loopback server speaks plain HTTP
    manager->downloadModel();
    // A call during a running download is ignored: one "start" and one request at the server are
    // expected below.
    manager->downloadModel();
    EXPECT_TRUE(manager->isModelDownloading());
    ASSERT_TRUE(downloadEnded());
    // Delivers what is still queued on the main loop, so that a surplus event would show up in the
    // list.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate->events, (Events{"start", "succeed"}));
    EXPECT_EQ(server.hits("/brellumMLDependencies.zip"), 1);
    ASSERT_FALSE(delegate->percents.empty());
    EXPECT_EQ(delegate->percents.back(), 100);
    EXPECT_TRUE(manager->isModelFileAvailable());
    EXPECT_FALSE(manager->isModelLoaded());  // a download does not load the network
    EXPECT_FALSE(UIApplication::shared()->isIdleTimerDisabled());

    // An archive that is not ours counts as failed, and nothing of it is kept.
    fs::remove(manager->archiveURL().path());
    publishModelAt(server.url("/other.zip"));
    // This archive has the right password and the expected entry name, which leaves the digest as
    // the reason for refusing it.
    server.serve("/other.zip", makeArchive(documents() + "/other.zip",
                                                           {{"brellumMLDependencies/inpaintingModel_v6_moptimized.pth", "x"}},
                                                           Unzipper::password()));
    delegate->events.clear();
    std::size_t unpacked = 0;
    // Counts the bytes written during unpacking; zero afterwards shows that the refusal came
    // earlier.
    ZipExtractor::setWriteHook([&](std::size_t bytes) {
        unpacked += bytes;
        return true;
    });
    manager->downloadModel();
    ASSERT_TRUE(downloadEnded());
    // The hook is static and holds a reference to the local counter, so it must be gone before
    // this test returns.
    ZipExtractor::setWriteHook(nullptr);
    EXPECT_EQ(delegate->events, (Events{"start", "fail"}));
    EXPECT_EQ(unpacked, 0u) << "the digest is checked before anything is unpacked";
    EXPECT_FALSE(manager->isModelFileAvailable());
    EXPECT_FALSE(fs::exists(manager->modelFilePath()));

    // The right archive, over the model's ceiling, fails the same way.
    publishModelAt(server.url("/brellumMLDependencies.zip"));
    // One byte under the archive's real size. Address and digest are right again, so the size
    // alone causes the failure.
    manager->maximumArchiveBytes = static_cast<std::int64_t>(shippedArchive.size()) - 1;
    delegate->events.clear();
    manager->downloadModel();
    ASSERT_TRUE(downloadEnded());
    EXPECT_EQ(delegate->events, (Events{"start", "fail"}));
    EXPECT_FALSE(manager->isModelFileAvailable());
}

TEST_F(InpaintingModelManagerTest, ADownloadCutByTheBackgroundResumesAndCompletesOnReturn) {
    // The server stops halfway through the archive until release() is called, which leaves time to
    // send the application to the background.
    ScriptedServer server(stallingFile(shippedArchive, true));
    publishModelAt(server.url("/brellumMLDependencies.zip"));
    manager->allowedSchemes.insert("http");
    manager->downloadModel();
    // Waits until part of the archive has really arrived, otherwise there would be nothing to
    // resume from.
    ASSERT_TRUE(pumpUntil([&] { return !delegate->percents.empty() && delegate->percents.back() > 30; }));

    UIApplication::shared()->enterBackground();
    // Going to the background ends the running download, although the archive is not complete.
    ASSERT_TRUE(downloadEnded());
    const fs::path quarantine = fs::path(manager->archiveURL().path()).parent_path() / "ModelDownload";
    EXPECT_TRUE(fs::exists(quarantine)) << "the partial download waits for the return";

    // Released before the return to the foreground, so that the resumed request is not held up as
    // well.
    server.release();
    UIApplication::shared()->enterForeground();
    ASSERT_TRUE(pumpUntil([&] { return !delegate->events.empty() && delegate->events.back() == "succeed"; }));
    EXPECT_TRUE(manager->isModelFileAvailable());
    // Equal bytes show that the two parts were joined without a gap or an overlap.
    EXPECT_EQ(readFile(manager->archiveURL().path()), shippedArchive);
    EXPECT_FALSE(fs::exists(quarantine));
    // The second request asks for the remaining half, for example "bytes=500-" for an archive of
    // 1000 bytes. If-Range makes the server send just that part if the file still carries the tag
    // "v1", and the whole file otherwise.
    const std::string resumed =
        "GET /brellumMLDependencies.zip Range: bytes=" + std::to_string(shippedArchive.size() / 2) +
        "- If-Range: \"v1\"";
    EXPECT_EQ(server.summaries(), (std::vector<std::string>{"GET /brellumMLDependencies.zip", resumed}))
        << "resumed, not started again";
}

TEST_F(InpaintingModelManagerTest, FetchesOnlySecureOrLocalAddresses) {
    LoopbackServer server;
    server.serve("/brellumMLDependencies.zip", shippedArchive);
    publishModelAt(server.url("/brellumMLDependencies.zip"));
    // "http" has not been added to allowedSchemes here, so the address is turned down before any
    // request or event, even "start".
    manager->downloadModel();
    ASSERT_TRUE(downloadEnded());
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_EQ(server.hits("/brellumMLDependencies.zip"), 0);

    // The catalogue shipped in the bundle points at the archive beside it.
    configureDatabase("Catalogue/catalogue.json");
    // The local address is accepted with allowedSchemes left as it was.
    manager->downloadModel();
    ASSERT_TRUE(downloadEnded());
    EXPECT_EQ(delegate->events, (Events{"start", "succeed"}));
}

TEST_F(InpaintingModelManagerTest, LoadAnswersOnlyWhenThereIsSomethingToLoad) {
    int answers = 0;
    // Without an archive the completion is not called at all. inpaint differs: without a loaded
    // model it answers once, with no picture and no delegate event.
    manager->loadModel([&](bool) { ++answers; });
    EXPECT_EQ(answers, 0);

    int inpaintAnswers = 0;
    const UIImageRef picture = pictureFromRGBA(cv::Mat(8, 8, CV_8UC4, cv::Scalar::all(255)));
    manager->inpaint(picture, picture, [&](UIImageRef result) {
        ++inpaintAnswers;
        EXPECT_FALSE(result);
    });
    EXPECT_EQ(inpaintAnswers, 1);
    EXPECT_TRUE(delegate->events.empty());

    // A corrupt archive is deleted, so that the download is offered again.
    placeArchive("not an archive");
    // Empty until the completion runs, which tells "no answer" from "answered false". It is read
    // right after the call, so the answer must come before loadModel returns.
    std::optional<bool> loaded;
    manager->loadModel([&](bool ok) { loaded = ok; });
    EXPECT_EQ(loaded, false);
    EXPECT_FALSE(manager->isModelFileAvailable());
}

TEST_F(InpaintingModelManagerTest, UnloadableModelLeavesNoFilesBehind) {
    const std::string path = documents() + "/broken.zip";
    const std::string archive = makeArchive(path, {{"brellumMLDependencies/inpaintingModel_v6_moptimized.pth", "not torch"}},
                                            Unzipper::password());
    // Accepts this archive's digest, so that the failure comes from the model file inside it and
    // not from the digest check.
    manager->expectedArchiveDigest = *sha256HexOfFile(path);
    placeArchive(archive);
    std::optional<bool> loaded;
    manager->loadModel([&](bool ok) { loaded = ok; });
    EXPECT_EQ(loaded, false);
    EXPECT_FALSE(manager->isModelFileAvailable());
    // Both the archive and the file unpacked from it must be gone after the failed load.
    EXPECT_FALSE(fs::exists(manager->modelFilePath()));
}

TEST_F(InpaintingModelManagerTest, AdvancedPathFromDatabaseToBlendedPicture) {
    LoopbackServer server;
    server.serve("/models/brellumMLDependencies.zip", shippedArchive);
    publishModelAt(server.url("/models/brellumMLDependencies.zip"));
    manager->allowedSchemes.insert("http");
    manager->downloadModel();
    ASSERT_TRUE(downloadEnded());
    ASSERT_EQ(delegate->events, (Events{"start", "succeed"}));

    std::optional<bool> loaded;
    manager->loadModel([&](bool ok) { loaded = ok; });
    ASSERT_EQ(loaded, true);
    EXPECT_FALSE(fs::exists(manager->modelFilePath()));  // the network is in memory
    EXPECT_TRUE(manager->isModelFileAvailable());         // the archive stays
    int again = 0;
    // A success adds 1 and a failure 100, so a total of exactly 1 means one answer, and a good
    // one. Loading again is harmless once the network is in memory.
    manager->loadModel([&](bool ok) { again += ok ? 1 : 100; });
    EXPECT_EQ(again, 1);

    // A 3000 × 2000 picture goes through the network at 512 × 512 and comes back full size.
    cv::Mat picture(2000, 3000, CV_8UC4, cv::Scalar(200, 40, 40, 255));
    cv::Mat mask(2000, 3000, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    // Marks columns 1000 to 1399 and rows 800 to 1099, which is 120000 of 6 million pixels or 2
    // percent. The same rectangle is painted green in the picture.
    mask(cv::Rect(1000, 800, 400, 300)).setTo(cv::Scalar::all(255));
    picture(cv::Rect(1000, 800, 400, 300)).setTo(cv::Scalar(0, 255, 0, 255));
    std::promise<UIImageRef> result;
    manager->inpaint(pictureFromRGBA(picture), pictureFromRGBA(mask), [&](UIImageRef blended) { result.set_value(blended); });
    // The start event has arrived by the time inpaint returns; the finish event is checked after
    // the main loop has run.
    EXPECT_EQ(delegate->events.back(), "inpaintStart");
    auto future = result.get_future();
    // This wait does not run the main loop, so the completion has to be called from another
    // thread.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    const UIImageRef blended = future.get();
    ASSERT_TRUE(blended);
    EXPECT_EQ(blended->cgImage()->width(), 3000);
    EXPECT_EQ(blended->cgImage()->height(), 2000);
    const cv::Mat pixels = rgbaOf(*blended);
    EXPECT_EQ(pixels.at<cv::Vec4b>(100, 100), cv::Vec4b(200, 40, 40, 255));  // outside the mask: unchanged
    // Row 950, column 1200 is the middle of the marked rectangle. It was (0, 255, 0); a fill taken
    // from the surroundings should come near (200, 40, 40), and the two bounds leave room for the
    // network's error.
    const cv::Vec4b filled = pixels.at<cv::Vec4b>(950, 1200);
    EXPECT_GT(filled[0], 150);  // the green object is gone
    EXPECT_LT(filled[1], 90);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate->events.back(), "inpaintFinish");
}
