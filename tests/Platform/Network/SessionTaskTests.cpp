// Data tasks of a bare session: prompt cancellation, the request timeout, refused
// connections and redirects, and file addresses.
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Network/URLSession.h"
#include "tests/Platform/Network/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A loopback port nobody listens on.
int unusedPort() {
    // The address keeps port 0, so bind lets the kernel pick a free port and getsockname reads
    // back which one. The socket never listens and is closed before the number is returned, so a
    // connection to that port is refused.
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(sock);
    // The kernel stores the port in network byte order; ntohs turns it into the plain number a URL
    // needs.
    return ntohs(address.sin_port);
}

// Each test gets its own server and session. Routes are registered before the server starts, so no
// request can arrive ahead of its handler.
class SessionTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Blocks inside the handler until the gate opens. A client of this route gets no bytes at
        // all before that, so only a cancel or a timeout can end its task early.
        server.routes().Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
            server.gate.wait();
            response.set_content("late", "text/plain");
        });
        server.routes().Get("/redirect", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("file:///etc/hostname");
        });
        server.start();
    }

    // Turns the asynchronous task into a plain call: it resumes the task, then pumps the run loop
    // until the completion handler has stored the outcome. On the way it checks that a new task
    // starts suspended and that completion arrives on the main thread. The result is empty if the
    // pump gives up, so callers test it before reading the error or body.
    std::optional<URLSessionTaskResult> run(const URLRequest& request, std::shared_ptr<URLSessionDataTask>* started = nullptr) {
        std::optional<URLSessionTaskResult> result;
        bool onMain = false;
        URLSessionTaskHandlers handlers;
        handlers.completion = [&](URLSessionTaskResult outcome) {
            onMain = isMainThread();
            result = std::move(outcome);
        };
        auto task = session.dataTask(request, std::move(handlers));
        EXPECT_EQ(task->state(), URLSessionTask::State::suspended);
        task->resume();
        if (started) {
            *started = task;
            return std::nullopt;
        }
        EXPECT_TRUE(pumpRunLoopUntil([&] { return result.has_value(); }));
        EXPECT_TRUE(onMain);
        return result;
    }

    LoopbackServer server;
    URLSession session;
};

TEST_F(SessionTaskTest, CancelEndsAStalledTransferAtOnce) {
    std::optional<URLSessionTaskResult> result;
    URLSessionTaskHandlers handlers;
    handlers.completion = [&](URLSessionTaskResult outcome) { result = std::move(outcome); };
    auto task = session.dataTask(URLRequest(server.url("/stall")), std::move(handlers));
    task->resume();
    task->cancel();
    // The server still holds its answer back: only the cancellation can end the task.
    ASSERT_TRUE(pumpRunLoopUntil([&] { return result.has_value(); }, 5.0));
    ASSERT_TRUE(result->error);
    EXPECT_TRUE(result->error->isCancellation());
    EXPECT_EQ(result->error->localizedDescription, "cancelled");
    EXPECT_EQ(task->state(), URLSessionTask::State::completed);
}

// A task cancelled while still suspended must report the cancellation, and the later resume must
// neither start the transfer nor report again.
TEST_F(SessionTaskTest, CancelBeforeResumeStillCompletesOnce) {
    int completions = 0;
    URLSessionTaskHandlers handlers;
    handlers.completion = [&](URLSessionTaskResult outcome) {
        ++completions;
        EXPECT_TRUE(outcome.error && outcome.error->isCancellation());
    };
    auto task = session.dataTask(URLRequest(server.url("/stall")), std::move(handlers));
    task->cancel();
    task->resume();
    ASSERT_TRUE(pumpRunLoopUntil([&] { return completions > 0; }));
    // The wait above ends at the first completion. Draining the queue gives a wrongly queued
    // second one the chance to run before the count is compared.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(completions, 1);
}

// The third argument of the request, 0.2, is its timeout; the stalled route stays silent past it.
TEST_F(SessionTaskTest, SilenceLongerThanTheTimeoutFails) {
    const auto result = run(URLRequest(server.url("/stall"), URLRequest::CachePolicy::useProtocolCachePolicy, 0.2));
    ASSERT_TRUE(result && result->error);
    EXPECT_EQ(result->error->code, NSURLErrorTimedOut);
}

TEST_F(SessionTaskTest, TransportFailuresCarryTheirCodes) {
    const int closedPort = unusedPort();
    struct Case {
        std::string url;
        long code;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/", NSURLErrorCannotConnectToHost},
        // A server must not lead the client to local files.
        {server.url("/redirect"), NSURLErrorUnsupportedURL},
        {"file:///nonexistent/brellum", NSURLErrorFileDoesNotExist},
    };
    // SCOPED_TRACE adds the address to failure messages, since all cases share the same checks.
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.url);
        const auto result = run(URLRequest(expected.url));
        ASSERT_TRUE(result && result->error);
        EXPECT_EQ(result->error->domain, NSURLErrorDomain);
        EXPECT_EQ(result->error->code, expected.code);
        EXPECT_TRUE(result->body.empty());
    }
}

// A file has no HTTP status, yet the task reports 200, so callers can check files and downloads in
// the same way.
TEST_F(SessionTaskTest, FileAddressesReadLikeASuccessfulResponse) {
    const std::string path = std::string(std::getenv("BRELLUM_HOME")) + "/catalogue.json";
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the task reads it.
    std::ofstream(path) << R"({"Assets":{}})";
    const auto result = run(URLRequest("file://" + path));
    ASSERT_TRUE(result);
    ASSERT_FALSE(result->error) << result->error->localizedDescription;
    ASSERT_TRUE(result->response);
    EXPECT_EQ(result->response->statusCode(), 200);
    EXPECT_EQ(result->body.toString(), R"({"Assets":{}})");
}

}  // namespace
