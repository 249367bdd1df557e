// Download tasks: progress, the move to the destination, resume data from a cancel or a
// broken connection, resumption by range and the restarts from zero.
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Network/ResumeData.h"
#include "Platform/Network/URLSession.h"
#include "tests/Platform/Network/LoopbackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds 200 * 1024 = 204800 bytes from a fixed seed, so each run compares the same data. The
// bytes vary with position, which makes a lost, doubled or shifted piece show up when a resumed
// file is compared with the whole.
std::string makePayload() {
    std::string payload(200 * 1024, '\0');
    std::uint32_t state = 12345;
    for (auto& byte : payload) {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The top byte is
        // taken because the low bits of such a generator repeat after short periods.
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return payload;
}

// A file that cannot be opened reads as an empty string, just like an empty one.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Each test gets its own server and session. The routes run on server threads and note the range
// headers they receive, the handlers note progress and the outcome, and the helpers start a task
// and pump the run loop until its completion has run. The mutex covers the vectors that these
// callbacks append to.
class DownloadTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests share one home: start without files of the test before.
        std::error_code ignored;
        fs::remove(destination, ignored);
        fs::remove_all(session.configuration().downloadDirectory, ignored);
        auto& routes = server.routes();
        // With range support (the server slices the body itself).
        routes.Get("/file", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_header("ETag", "\"v1\"");
            response.set_content(payload, "application/zip");
        });
        // Ignores ranges: always the whole body with 200.
        routes.Get("/norange", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            // An explicit 200 tells the client that the body starts at byte 0, even if it asked
            // for a range.
            response.status = 200;
            // Chunked transfer announces no length, so the client learns the size only at the end.
            response.set_chunked_content_provider("application/zip", [this](size_t, httplib::DataSink& sink) {
                sink.write(payload.data(), payload.size());
                sink.done();
                return true;
            });
        });
        // An empty file now, whatever range was asked for.
        routes.Get("/emptied", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.status = 200;
            response.set_chunked_content_provider("application/zip", [](size_t, httplib::DataSink& sink) {
                sink.done();
                return true;
            });
        });
        // Sends half, then waits for the gate (or, for /drop, closes the connection).
        auto halfway = [this](bool drop) {
            // Both routes share this handler. drop is copied into it because the parameter of
            // halfway is gone by the time a request arrives.
            return [this, drop](const httplib::Request& request, httplib::Response& response) {
                record(request);
                response.set_header("ETag", "\"v1\"");
                // A resumed transfer carries a Range header and gets the rest at once; only a
                // request from zero is cut off at half.
                if (request.has_header("Range")) {
                    response.set_content(payload, "application/zip");
                    return;
                }
                // The full length of 204800 is announced, but only the first call writes, 102400
                // bytes. The provider is then called again with offset 102400, and returning false
                // there ends the response short of the announced length.
                response.set_content_provider(payload.size(), "application/zip",
                                              [this, drop](size_t offset, size_t, httplib::DataSink& sink) {
                                                  if (offset == 0) {
                                                      sink.write(payload.data(), payload.size() / 2);
                                                      return true;
                                                  }
                                                  if (drop) return false;
                                                  // None of the tests here opens the gate. It holds
                                                  // the transfer at half until ~LoopbackServer opens
                                                  // it, without which the join there would wait for
                                                  // this thread for good.
                                                  server.gate.wait();
                                                  return false;
                                              });
            };
        };
        routes.Get("/stall", halfway(false));
        routes.Get("/drop", halfway(true));
        routes.Get("/missing", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.status = 404;
            response.set_content("no such archive", "text/plain");
        });
        server.start();
    }

    void record(const httplib::Request& request) {
        std::lock_guard<std::mutex> lock(mutex);
        // A missing header is stored as an empty string, so "" in ranges means a request for the
        // whole file. Both vectors grow together: equal indexes belong to the same request.
        ranges.push_back(request.get_header_value("Range"));
        ifRanges.push_back(request.get_header_value("If-Range"));
    }

    struct Outcome {
        bool done = false;
        bool onMain = false;
        URLSessionTaskResult result;
    };

    // The returned blocks keep a reference to outcome, so it must live until completion has run;
    // the callers see to this by pumping until done is set.
    URLSessionTaskHandlers handlers(Outcome& outcome) {
        URLSessionTaskHandlers handlers;
        handlers.downloadProgress = [this](const Progress& progress) {
            std::lock_guard<std::mutex> lock(mutex);
            fractions.push_back(progress.fractionCompleted());
            // received is atomic so that a wait condition can poll it without taking the mutex.
            received = progress.completedUnitCount;
        };
        handlers.destination = [this](const std::string&, const HTTPURLResponse&) { return destination; };
        handlers.completion = [&outcome](URLSessionTaskResult result) {
            // The thread is checked inside the callback, as it cannot be told afterwards.
            outcome = Outcome{true, isMainThread(), std::move(result)};
        };
        return handlers;
    }

    // Takes a task whose handlers were built on the same outcome, starts it and waits. EXPECT is
    // used because the ASSERT macros return without a value and cannot stand in a function that
    // returns one.
    Outcome finish(const std::shared_ptr<URLSessionDownloadTask>& task, Outcome& outcome) {
        task->resume();
        EXPECT_TRUE(pumpRunLoopUntil([&] { return outcome.done; }));
        EXPECT_TRUE(outcome.onMain);
        return outcome;
    }

    Outcome download(const std::string& path) {
        Outcome outcome;
        return finish(session.downloadTask(URLRequest(server.url(path)), handlers(outcome)), outcome);
    }

    Outcome resume(const Data& resumeData) {
        Outcome outcome;
        return finish(session.downloadTask(resumeData, handlers(outcome)), outcome);
    }

    // Cancels a transfer of path once the first half arrived; returns its resume data.
    std::optional<Data> cancelHalfway(const std::string& path, Outcome& outcome) {
        auto task = session.downloadTask(URLRequest(server.url(path)), handlers(outcome));
        task->resume();
        const auto half = static_cast<std::int64_t>(payload.size() / 2);
        // On /stall the count stops at exactly 102400 because the server then blocks at the gate,
        // so the wait cannot miss the value. A route that kept sending could jump past it.
        EXPECT_TRUE(pumpRunLoopUntil([&] { return received.load() == half; }));
        std::optional<Data> produced;
        std::atomic<bool> answered{false};
        // Two answers are awaited, this block and the task's completion, and both write to
        // variables held by reference. produced is written before answered is set, so the waiting
        // thread finds the data once it sees the flag.
        task->cancelByProducingResumeData([&](std::optional<Data> data) {
            produced = std::move(data);
            answered = true;
        });
        EXPECT_TRUE(pumpRunLoopUntil([&] { return outcome.done && answered.load(); }));
        return produced;
    }

    std::vector<std::string> leftoverPartialFiles() const {
        std::vector<std::string> names;
        std::error_code ignored;
        // With an error code given, a missing folder yields no entries instead of throwing, so the
        // list is empty then too.
        for (const auto& entry : fs::directory_iterator(session.configuration().downloadDirectory, ignored))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // Declared before the server and so destroyed after it: server threads send from this buffer
    // until ~LoopbackServer has joined them.
    const std::string payload = makePayload();
    // BRELLUM_HOME must be set before a test is built, as a std::string cannot be made from a null
    // pointer. destination is built from home, so the order of the two matters.
    const std::string home = std::getenv("BRELLUM_HOME");
    const std::string destination = home + "/archive.zip";
    LoopbackServer server;
    URLSession session;
    std::mutex mutex;
    std::vector<double> fractions;
    std::vector<std::string> ranges, ifRanges;
    std::atomic<std::int64_t> received{0};
};

TEST_F(DownloadTaskTest, FinishedFileMovesToTheDestinationWithProgressOnTheWay) {
    // The temporary stream closes at the end of the statement, so the old file is complete before
    // the download has to replace it.
    std::ofstream(destination) << "an older archive";
    const Outcome outcome = download("/file");
    ASSERT_FALSE(outcome.result.error) << outcome.result.error->localizedDescription;
    EXPECT_EQ(outcome.result.location, destination);
    EXPECT_TRUE(readFile(destination) == payload);  // no dump of 200 KiB on failure
    ASSERT_FALSE(fractions.empty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(leftoverPartialFiles().empty());
    const auto mode = fs::status(session.configuration().downloadDirectory).permissions();
    // Only the owner may have rights on the folder: 0700 passes, while 0750 would leave 0050 and
    // fail.
    EXPECT_EQ(mode & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

TEST_F(DownloadTaskTest, CancelYieldsResumeDataAndTheTransferGoesOnByRange) {
    Outcome cancelled;
    const auto resumeData = cancelHalfway("/stall", cancelled);
    ASSERT_TRUE(resumeData);
    ASSERT_TRUE(cancelled.result.error);
    EXPECT_TRUE(cancelled.result.error->isCancellation());
    EXPECT_EQ(cancelled.result.error->localizedDescription, "cancelled");
    ASSERT_TRUE(cancelled.result.error->dataForKey(NSURLSessionDownloadTaskResumeData));
    // The callback and the error must hand out the same bytes, so a caller may use either.
    EXPECT_EQ(*cancelled.result.error->dataForKey(NSURLSessionDownloadTaskResumeData), *resumeData);
    EXPECT_FALSE(fs::exists(destination));
    const std::int64_t kept = ResumeData::decode(*resumeData)->offset;
    EXPECT_EQ(kept, static_cast<std::int64_t>(payload.size() / 2));

    // Drops the first transfer's reports, so that front() below is the first one of the
    // resumption.
    fractions.clear();
    const Outcome resumed = resume(*resumeData);
    ASSERT_FALSE(resumed.result.error) << resumed.result.error->localizedDescription;
    EXPECT_TRUE(readFile(destination) == payload);  // no dump of 200 KiB on failure
    // With kept at 102400 the header is "bytes=102400-", open-ended from the first missing byte.
    // If-Range carries the tag of the first response; a server whose file has changed then sends
    // it whole instead of a part.
    EXPECT_EQ(ranges.back(), "bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(ifRanges.back(), "\"v1\"");
    ASSERT_FALSE(fractions.empty());
    // Progress counts the kept bytes: 102400 of 204800 are there from the start, so the first
    // report may not lie below 0.5.
    EXPECT_GE(fractions.front(), 0.5);
    EXPECT_TRUE(leftoverPartialFiles().empty());
}

TEST_F(DownloadTaskTest, ABrokenConnectionYieldsResumeDataToo) {
    const Outcome broken = download("/drop");
    ASSERT_TRUE(broken.result.error);
    EXPECT_EQ(broken.result.error->code, NSURLErrorNetworkConnectionLost);
    const Data* resumeData = broken.result.error->dataForKey(NSURLSessionDownloadTaskResumeData);
    ASSERT_TRUE(resumeData);
    // This asks /drop again. Success shows that a range was sent, since a request without one
    // would break off at half once more.
    const Outcome resumed = resume(*resumeData);
    ASSERT_FALSE(resumed.result.error) << resumed.result.error->localizedDescription;
    EXPECT_TRUE(readFile(destination) == payload);  // no dump of 200 KiB on failure
}

TEST_F(DownloadTaskTest, ResumptionStartsOverWhenThePartialFileCannotBeContinued) {
    const std::string folder = session.configuration().downloadDirectory;
    // SetUp removed the folder, so it has to exist again before a partial file can be placed in
    // it.
    fs::create_directories(folder);
    struct Case {
        std::string name;
        std::string path;
        std::string partial;  // what lies in the partial file
        std::int64_t offset;
    };
    const Case cases[] = {
        // The server answers 200 to the range: the stale prefix must go.
        {"range ignored", "/norange", "stale bytes", 11},
        // The partial file is already whole: the server answers 416.
        {"already whole", "/file", payload, static_cast<std::int64_t>(payload.size())},
        // Resume data names more bytes than the file holds.
        {"file shorter", "/file", "short", 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResumeData data;
        data.url = server.url(c.path);
        data.partialFile = folder + "/case.part";
        // The same partial file name serves each case; opening the stream truncates whatever the
        // case before may have left.
        std::ofstream(data.partialFile, std::ios::binary) << c.partial;
        data.offset = c.offset;
        const Outcome outcome = resume(data.encoded());
        ASSERT_FALSE(outcome.result.error) << outcome.result.error->localizedDescription;
        EXPECT_TRUE(readFile(destination) == payload);  // no dump of 200 KiB on failure
        // Without a tag and a total the kept bytes prove nothing: no range is asked for.
        EXPECT_EQ(ranges.back(), "");
    }
    // The server's file became empty: nothing of the old partial file may survive.
    ResumeData data;
    data.url = server.url("/emptied");
    data.partialFile = folder + "/case.part";
    std::ofstream(data.partialFile, std::ios::binary) << "stale bytes";
    data.offset = 11;
    const Outcome outcome = resume(data.encoded());
    ASSERT_FALSE(outcome.result.error) << outcome.result.error->localizedDescription;
    // The loop left the full payload at the destination, so this fails if that archive stays in
    // place or if the stale prefix is moved there.
    EXPECT_EQ(readFile(destination), "");
}

TEST_F(DownloadTaskTest, ResumeDataNeverSteersWritesOutsideTheDownloadFolder) {
    const std::string victim = home + "/victim.txt";
    std::ofstream(victim) << "keep me";
    ResumeData data;
    data.url = server.url("/file");
    data.partialFile = victim;
    // The offset is plausible, 4 of the file's 7 bytes, so the file is not turned down for being
    // too short.
    data.offset = 4;
    const Outcome outcome = resume(data.encoded());
    ASSERT_FALSE(outcome.result.error);
    EXPECT_TRUE(readFile(destination) == payload);  // no dump of 200 KiB on failure
    EXPECT_EQ(readFile(victim), "keep me");
    EXPECT_EQ(ranges.back(), "");
}

TEST_F(DownloadTaskTest, DamagedResumeDataFailsOnTheMainQueue) {
    const Outcome outcome = resume(Data::fromString("not resume data"));
    ASSERT_TRUE(outcome.result.error);
    EXPECT_EQ(outcome.result.error->code, NSURLErrorCannotDecodeRawData);
    // The data must be refused before a request is made: the server has seen none.
    EXPECT_TRUE(ranges.empty());
}

TEST_F(DownloadTaskTest, AnErrorStatusIsAFailureAndLeavesNoFile) {
    const Outcome outcome = download("/missing");
    ASSERT_TRUE(outcome.result.error);
    EXPECT_EQ(outcome.result.error->code, NSURLErrorBadServerResponse);
    EXPECT_FALSE(outcome.result.location);
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_TRUE(leftoverPartialFiles().empty());
}

TEST_F(DownloadTaskTest, ABodyPastTheCeilingFailsAndLeavesNothing) {
    for (const char* path : {"/file", "/norange"}) {  // with a length, and chunked without one
        SCOPED_TRACE(path);
        Outcome outcome;
        auto task = session.downloadTask(URLRequest(server.url(path)), handlers(outcome));
        // The ceiling is 204799, one byte under the body, and is set before finish starts the
        // task. /file announces its length in advance, while the chunked /norange can only be
        // caught by counting what arrives.
        task->setMaximumBodyBytes(static_cast<std::int64_t>(payload.size()) - 1);
        finish(task, outcome);
        ASSERT_TRUE(outcome.result.error);
        EXPECT_EQ(outcome.result.error->code, NSURLErrorDataLengthExceedsMaximum);
        EXPECT_FALSE(outcome.result.error->dataForKey(NSURLSessionDownloadTaskResumeData));
        EXPECT_FALSE(fs::exists(destination));
        EXPECT_TRUE(leftoverPartialFiles().empty());
    }
}

TEST_F(DownloadTaskTest, PlainCancelAndLateCancelYieldNoResumeData) {
    Outcome outcome;
    auto task = session.downloadTask(URLRequest(server.url("/stall")), handlers(outcome));
    task->resume();
    // Waiting for the first bytes makes sure that there is something to keep, so the missing
    // resume data is due to the plain cancel.
    ASSERT_TRUE(pumpRunLoopUntil([&] { return received.load() > 0; }));
    task->cancel();
    ASSERT_TRUE(pumpRunLoopUntil([&] { return outcome.done; }));
    ASSERT_TRUE(outcome.result.error && outcome.result.error->isCancellation());
    EXPECT_FALSE(outcome.result.error->dataForKey(NSURLSessionDownloadTaskResumeData));
    EXPECT_TRUE(leftoverPartialFiles().empty());

    bool answered = false;
    // Starts out holding a value, so the check below passes only if the block was handed an empty
    // optional.
    std::optional<Data> late = Data();
    task->cancelByProducingResumeData([&](std::optional<Data> data) {
        late = std::move(data);
        answered = true;
    });
    // There is no pumping here: on a finished task the block has to run before the call returns.
    EXPECT_TRUE(answered);
    EXPECT_FALSE(late);
}

}  // namespace
