// The downloader against servers that answer wrongly: every case ends with the archive
// byte for byte as served and unpacked, or with a failure that leaves no partial file, no
// resume data and nothing unpacked. The requests are compared exactly, so a resume is
// told apart from a restart.
#include "tests/Services/ServicesTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Network/URLSessionConfiguration.h"
#include "Src/Services/ArchiveLimits.h"
#include "Src/Services/Downloader.h"
#include "Src/Services/Unzipper.h"
#include "tests/Platform/Network/ScriptedServer.h"

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

using Then = ScriptedReply::Then;
using Statuses = std::vector<DownloadStatus>;
const DownloadStatus failed = DownloadStatus::downloadFailed;
const DownloadStatus completed = DownloadStatus::downloadCompleted;

// The same size and seed give the same bytes each time. The seed adds a further step after every
// 97 bytes: at index 97, seed 1 gives 84 and seed 2 gives 85, while the first 97 bytes are equal
// for all seeds.
std::string picture(std::size_t size, int seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919 + seed * (i / 97)) % 251);
    return bytes;
}

// Keeps two encrypted archives in memory for the scripts to serve, v1 with one.jpg and v2 with
// two.jpg. Because they hold different files, the unpacked name and bytes show which version the
// downloader ended up with.
class DownloaderHostileServerTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        folder = fs::path(documents()) / "packs";
        fs::create_directories(folder);
        // The archives must be packed with the password of Unzipper, or unpacking would fail in
        // the cases that are meant to succeed. Only their bytes are kept; the files are removed
        // again.
        v1 = makeArchive((folder / "v1.zip").string(), {{"one.jpg", pictureOne}}, Unzipper::password());
        v2 = makeArchive((folder / "v2.zip").string(), {{"two.jpg", pictureTwo}}, Unzipper::password());
        fs::remove(folder / "v1.zip");
        fs::remove(folder / "v2.zip");
        // The cut in the first answer and the offset in the expected Range header both come from
        // this value, so they always agree.
        half = v1.size() / 2;
        // The limits are shared by the whole process, and one case lowers them. TearDown puts them
        // back even if an assertion ends the test early.
        savedLimits = ArchiveLimits::shared();
    }
    void TearDown() override {
        ArchiveLimits::shared() = savedLimits;
        ServicesTest::TearDown();
    }

    // The first attempt's answer: v1 announced whole, cut off halfway.
    ScriptedReply cutV1(bool withTag) const {
        // The full length is announced although only half the body follows. This is how the client
        // can tell that the transfer broke off.
        std::vector<std::string> headers{"Content-Length: " + std::to_string(v1.size())};
        // The tag is what a later attempt sends as If-Range. Without it the downloader asks for
        // the whole file again.
        if (withTag) headers.push_back("ETag: \"v1\"");
        return ScriptedReply::answer("200 OK", headers, v1.substr(0, half));
    }
    // The first answer cuts v1; later ones answer a plain request with whole and a range with toRange.
    ScriptedServer::Script afterCut(bool withTag, ScriptedReply whole, ScriptedReply toRange) const {
        // The replies are copied into the script, but v1 and half are reached through the fixture,
        // so the script must not outlive the test.
        return [=](const ScriptedRequest& request, std::size_t index) {
            if (index == 0) return cutV1(withTag);
            return request.header("range").empty() ? whole : toRange;
        };
    }
    static ScriptedServer::Script always(ScriptedReply reply) {
        return [reply](const ScriptedRequest&, std::size_t) { return reply; };
    }
    static ScriptedReply whole(const std::string& body, const std::string& tag) {
        // An empty tag leaves the header out altogether instead of sending an empty one.
        return ScriptedReply::answer("200 OK", tag.empty() ? std::vector<std::string>{} : std::vector{"ETag: " + tag},
                                     body);
    }
    // A 206 claiming first-last/total of a file with the given tag.
    static ScriptedReply part(const std::string& tag, std::size_t first, std::size_t last, std::size_t total,
                              const std::string& body) {
        // The last position is inclusive. For the second half of a file of 1000 bytes the call
        // passes 500, 999 and 1000, which gives bytes 500-999/1000.
        std::vector<std::string> headers{"Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) +
                                         "/" + std::to_string(total)};
        if (!tag.empty()) headers.push_back("ETag: " + tag);
        return ScriptedReply::answer("206 Partial Content", headers, body);
    }
    std::string plain() const { return "GET /p.zip"; }
    // Bytes 0 to half - 1 are already stored, so the range starts at half and is left open at the
    // end.
    std::string ranged() const { return "GET /p.zip Range: bytes=" + std::to_string(half) + "- If-Range: \"v1\""; }

    std::vector<std::string> partialFiles() const {
        std::vector<std::string> names;
        // A download folder that does not exist gives an empty list through the error code instead
        // of throwing, and so counts as no partial files.
        std::error_code ignored;
        for (const auto& entry :
             fs::directory_iterator(URLSessionConfiguration::defaultSessionConfiguration().downloadDirectory, ignored))
            names.push_back(entry.path().filename().string());
        return names;
    }

    const std::string pictureOne = picture(300000, 1), pictureTwo = picture(310000, 2);
    fs::path folder;
    std::string v1, v2;
    std::size_t half = 0;
    ArchiveLimits savedLimits;
};

// One row of the table below. All its downloads run one after the other on the same downloader and
// server, so a later attempt meets what an earlier one left.
struct Case {
    const char* name;
    std::vector<const char*> attempts;  // the path of each download, one after the other
    Statuses statuses;
    std::vector<std::string> requests;  // as the server saw them, in order
    enum Expect { archiveOne, archiveTwo, nothing } expect;
    ScriptedServer::Script script;
    std::int64_t downloadCeiling = 0;  // 0 keeps the setting
    std::int64_t unpackCeiling = 0;
};

}  // namespace

// Compare the lengths of statuses and requests when reading a row. Two statuses with three
// requests mean that the second download got a range answer it could not use and asked again for
// the whole file, without reporting a failure in between.
TEST_F(DownloaderHostileServerTest, EveryCaseEndsWholeOrLeavesNothing) {
    const std::string stray(21, '!');
    const std::string t1 = "\"v1\"", t2 = "\"v2\"";
    const std::size_t n1 = v1.size(), n2 = v2.size();
    // The unusable ranges differ in kind. With a v1 of 1000 bytes, the short one claims
    // 500-500/501, which agrees with itself but not with the length announced first; another
    // starts at 0 instead of 500. In the row without validators the partial reply is never used,
    // because no range is requested.
    const Case cases[] = {
        {"honest resume",
         {"/p.zip", "/p.zip"},
         {failed, completed},
         {plain(), ranged()},
         Case::archiveOne,
         afterCut(true, whole(v1, t1), part(t1, half, n1 - 1, n1, v1.substr(half)))},
        // The server answers If-Range as it should: the tag no longer matches, so the whole new file.
        {"file changed, If-Range honoured",
         {"/p.zip", "/p.zip"},
         {failed, completed},
         {plain(), ranged()},
         Case::archiveTwo,
         afterCut(true, whole(v2, t2), whole(v2, t2))},
        {"file changed, If-Range ignored",
         {"/p.zip", "/p.zip"},
         {failed, completed},
         {plain(), ranged(), plain()},
         Case::archiveTwo,
         afterCut(true, whole(v2, t2), part(t2, half, n2 - 1, n2, v2.substr(half)))},
        {"file changed, no validators",
         {"/p.zip", "/p.zip"},
         {failed, completed},
         {plain(), plain()},
         Case::archiveTwo,
         afterCut(false, whole(v2, ""), part("", half, n2 - 1, n2, v2.substr(half)))},
        {"Content-Range ends short of the total",
         {"/p.zip", "/p.zip"},
         {failed, completed},
         {plain(), ranged(), plain()},
         Case::archiveOne,
         afterCut(true, whole(v1, t1), part(t1, half, half, half + 1, v1.substr(half, 1)))},
        {"Content-Range starts elsewhere",
         {"/p.zip", "/p.zip"},
         {failed, completed},
         {plain(), ranged(), plain()},
         Case::archiveOne,
         afterCut(true, whole(v1, t1), part(t1, 0, n1 - 1, n1, v1))},
        {"416 to the range",
         {"/p.zip", "/p.zip"},
         {failed, completed},
         {plain(), ranged(), plain()},
         Case::archiveOne,
         afterCut(true, whole(v1, t1), ScriptedReply::answer("416 Range Not Satisfiable", {}, ""))},
        {"206 to a request without Range",
         {"/p.zip"},
         {failed},
         {plain()},
         Case::nothing,
         always(part(t1, half, n1 - 1, n1, v1.substr(half)))},
        {"cut chunked body",
         {"/p.zip", "/p.zip"},
         {failed, completed},
         {plain(), plain()},
         Case::archiveOne,
         [&](const ScriptedRequest&, std::size_t index) {
             if (index > 0) return whole(v1, t1);
             char size[32];
             // A chunk size is written in hexadecimal. After one complete chunk of half bytes, the
             // next announces 10, which is 16 bytes, but only 11 follow, and the closing zero
             // chunk never comes. The next attempt is expected to start from the beginning,
             // although a tag was sent.
             std::snprintf(size, sizeof(size), "%zx\r\n", half);
             return ScriptedReply::answer("200 OK", {"ETag: \"v1\"", "Transfer-Encoding: chunked"},
                                          size + v1.substr(0, half) + "\r\n" + "10\r\nonly a part");
         }},
        {"body overruns its Content-Length",
         {"/first.zip", "/p.zip"},
         {completed, completed},
         {"GET /first.zip", "GET /p.zip"},
         Case::archiveTwo,
         [&](const ScriptedRequest& request, std::size_t) {
             if (request.target == "/first.zip")
                 return ScriptedReply::answer("200 OK", {"Content-Length: " + std::to_string(v1.size())}, v1,
                                              Then::keepAlive);
             // The surplus of the first answer arrives late: after the client sent its next request.
             ScriptedReply reply = ScriptedReply::answer("200 OK", {}, v2, Then::keepAlive);
             // Over connection 1 the 21 surplus bytes would stand where the next answer should
             // begin. A client that opens a new connection for each request gets v2 as it is.
             if (request.connection == 1) reply.bytes = stray + reply.bytes;
             return reply;
         }},
        {"endless body without a length",
         {"/p.zip"},
         {failed},
         {plain()},
         Case::nothing,
         always(
             ScriptedReply::answer("200 OK", {"Connection: close", "Transfer-Encoding: identity"}, v1, Then::endless)),
         4 * 1024 * 1024},
        {"announced length above the ceiling",
         {"/p.zip"},
         {failed},
         {plain()},
         Case::nothing,
         always(ScriptedReply::answer("200 OK", {"ETag: \"v1\"", "Content-Length: 1073741824"}, v1, Then::stall)),
         4 * 1024 * 1024},
        {"unpacks beyond the ceiling",
         {"/p.zip"},
         {failed},
         {plain()},
         Case::nothing,
         always(whole(v1, t1)),
         0,
         200000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty folder and the saved limits, so neither files nor a
        // lowered ceiling carry over from the row before.
        fs::remove_all(folder);
        fs::create_directories(folder);
        ArchiveLimits::shared() = savedLimits;
        // The ceiling of 200000 lies below the 300000 bytes of the picture, so v1 arrives whole
        // and fails only while unpacking.
        if (c.unpackCeiling) ArchiveLimits::shared().unpackedBytes = c.unpackCeiling;
        ScriptedServer server(c.script);
        auto downloader = Downloader::make();
        // Both rows that use this set 4 MiB. One body never ends, so the bytes received must be
        // counted. The other announces 1 GiB, sends just v1 and stalls, so the announced length
        // alone has to end it.
        if (c.downloadCeiling) downloader->maximumDownloadBytes = c.downloadCeiling;
        Statuses statuses;
        std::string saved;
        for (std::size_t attempt = 0; attempt < c.attempts.size(); ++attempt) {
            const char* path = c.attempts[attempt];
            // Keeps the path of the latest attempt, and the comparison at the end reads that one.
            saved = (folder / fs::path(path).filename()).string();
            downloader->download(*URL::string(server.url(path)), URL::fileURL(saved), nullptr,
                                 [&](DownloadStatus status) { statuses.push_back(status); });
            ASSERT_TRUE(pumpUntil([&] { return statuses.size() == attempt + 1; }));
            // Lets a surplus status for the same attempt arrive, which would then break the
            // comparison of statuses.
            RunLoop::main().runUntilIdle();
        }
        EXPECT_EQ(statuses, c.statuses);
        EXPECT_EQ(server.summaries(), c.requests);
        // As many different connections as requests means that none was used for a second request.
        std::set<int> connections;
        for (const auto& request : server.requests()) connections.insert(request.connection);
        EXPECT_EQ(connections.size(), server.requests().size()) << "a connection was used twice";
        EXPECT_TRUE(partialFiles().empty());
        // Resume data is stored under the address plus _data. It must be gone after a success as
        // well as after a failure.
        for (const char* path : c.attempts)
            EXPECT_FALSE(UserDefaults::standard()->dataForKey(server.url(path) + "_data"));
        // An empty folder rules out both a left-over archive and a partly unpacked picture.
        if (c.expect == Case::nothing) {
            EXPECT_TRUE(fs::is_empty(folder));
            continue;
        }
        const bool two = c.expect == Case::archiveTwo;
        // Comparing inside EXPECT_TRUE keeps a failure from printing both archives in full.
        EXPECT_TRUE(readFile(saved) == (two ? v2 : v1)) << "the archive differs from the one served";
        EXPECT_TRUE(readFile((folder / (two ? "two.jpg" : "one.jpg")).string()) == (two ? pictureTwo : pictureOne));
    }
}
