// The request wrapper against a loopback server: verbs by code, the order of the
// callbacks, absent callbacks, and the settings only the shared instance gets.
#include "Nettovial/Nettovial.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "tests/Platform/Network/LoopbackServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <climits>
#include <set>
#include <thread>
#include <vector>

namespace {

// Runs each test against its own loopback server and records what the callbacks report. The shared
// manager outlives the single tests, so state that matters here is kept in the fixture.
class NettovialTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Sends the request back as JSON, so a test can read from the answer which verb, target
        // and body really went out.
        auto echo = [this](const httplib::Request& request, httplib::Response& response) {
            ++requests;
            const nlohmann::json body = {{"method", request.method}, {"target", request.target}, {"body", request.body}};
            response.set_content(body.dump(), "application/json");
        };
        server.routes().Get("/echo", echo).Post("/echo", echo).Put("/echo", echo).Delete("/echo", echo);
        // The body is valid JSON, so a failure on this route comes from the status and not from
        // parsing.
        auto missing = [this](const httplib::Request&, httplib::Response& response) {
            ++requests;
            response.status = 404;
            response.set_content("{}", "application/json");
        };
        server.routes().Get("/missing", missing).Delete("/missing", missing);
        // Valid JSON labelled as HTML: whether it is accepted depends on the content type alone.
        server.routes().Get("/page", [this](const httplib::Request&, httplib::Response& response) {
            ++requests;
            response.set_content(R"({"page":1})", "text/html");
        });
        // The routes are in place before the server starts taking requests.
        server.start();
    }

    // Callbacks that write what happened, in order, to calls.
    Nettovial::SuccessBlock success() {
        // A call on the wrong thread or without a task is recorded under another name, so the list
        // comparison in the test fails and shows the reason. The callback refers to the fixture
        // and must not outlive it.
        return [this](const std::shared_ptr<URLSessionDataTask>& task, const nlohmann::json& object) {
            calls.push_back(isMainThread() && task ? "success" : "success off main or without task");
            answer = object;
        };
    }
    Nettovial::FailureBlock failure() {
        return [this](const std::shared_ptr<URLSessionDataTask>& task, const NSError& error) {
            calls.push_back(isMainThread() && task ? "failure" : "failure off main or without task");
            failureCode = error.code;
        };
    }
    Nettovial::FinishBlock finish() {
        return [this] { calls.push_back("finish"); };
    }

    // Pumps the main run loop, as the callbacks are delivered there and blocking would hold them
    // up. It is content with more calls than asked for, so tests compare the whole list
    // afterwards.
    bool waitForCalls(size_t count) {
        return pumpRunLoopUntil([&] { return calls.size() >= count; });
    }

    LoopbackServer server;
    // Atomic because the server's handlers count on their own threads while the test reads on the
    // main one.
    std::atomic<int> requests{0};
    std::vector<std::string> calls;
    nlohmann::json answer;
    long failureCode = 0;
};

TEST_F(NettovialTest, VerbCodesSendTheirVerbAndFinishComesFirst) {
    struct Case {
        std::int32_t code;
        std::string method;
        std::string target;
        std::string body;
    };
    // GET and DELETE carry the parameters in the query, POST and PUT in the body. Both places
    // encode the space as %20, not as a plus sign.
    const Case cases[] = {
        {0, "GET", "/echo?q=a%20b", ""},
        {1, "POST", "/echo", "q=a%20b"},
        {2, "PUT", "/echo", "q=a%20b"},
        {3, "DELETE", "/echo?q=a%20b", ""},
    };
    auto manager = Nettovial::shareManager();
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.method);
        // The fixture lasts for the whole loop, so calls from the previous verb would satisfy the
        // wait at once.
        calls.clear();
        manager->requestWithMethod(expected.code, server.url("/echo"), {{"q", "a b"}}, success(), failure(), finish());
        ASSERT_TRUE(waitForCalls(2));
        EXPECT_EQ(calls, (std::vector<std::string>{"finish", "success"}));
        EXPECT_EQ(answer["method"], expected.method);
        EXPECT_EQ(answer["target"], expected.target);
        EXPECT_EQ(answer["body"], expected.body);
    }
}

TEST_F(NettovialTest, FailureAlsoComesAfterFinish) {
    Nettovial::shareManager()->requestGETURL(server.url("/missing"), nullptr, success(), failure(), finish());
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(calls, (std::vector<std::string>{"finish", "failure"}));
    EXPECT_EQ(failureCode, NSURLErrorBadServerResponse);
}

TEST_F(NettovialTest, OutOfRangeVerbCodesSendNothingAndCallNothing) {
    auto manager = Nettovial::shareManager();
    // The valid codes are 0 to 3; these are the nearest values on either side and the two
    // extremes.
    for (const std::int32_t code : {4, -1, INT32_MIN, INT32_MAX}) {
        manager->requestWithMethod(code, server.url("/echo"), nullptr, success(), failure(), finish());
    }
    // A valid request behind them: once it is answered, the others had every chance.
    manager->requestURL(server.url("/echo"), nullptr, success(), failure());
    ASSERT_TRUE(waitForCalls(1));
    // Drains what is still queued, so that a stray callback would appear in the list before it is
    // compared.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, std::vector<std::string>{"success"});
    EXPECT_EQ(requests.load(), 1);
}

TEST_F(NettovialTest, AbsentCallbacksAreSkipped) {
    auto manager = Nettovial::shareManager();
    // Each request here leaves out different callbacks, and the count awaited grows by the one
    // that remains: finish, then success, then finish again.
    manager->requestPOSTURL(server.url("/echo"), nullptr, nullptr, failure(), finish());
    ASSERT_TRUE(waitForCalls(1));
    manager->requestPUTURL(server.url("/echo"), nullptr, success(), failure(), nullptr);
    ASSERT_TRUE(waitForCalls(2));
    manager->requestDELETEURL(server.url("/missing"), nullptr, success(), nullptr, finish());
    ASSERT_TRUE(waitForCalls(3));
    // With no callback at all there is nothing to wait for in the list, so the server's count of
    // four requests shows that this one was sent.
    manager->requestWithMethod(0, server.url("/echo"), nullptr, nullptr, nullptr);
    ASSERT_TRUE(pumpRunLoopUntil([&] { return requests.load() == 4; }));
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"finish", "success", "finish"}));
}

TEST_F(NettovialTest, TheSharedInstanceIsMadeOnceWithItsOwnSettings) {
    // Eight threads ask for the instance at once. Each writes to its own slot, and all are joined
    // before the slots are read, so no lock is needed.
    std::vector<std::shared_ptr<Nettovial>> seen(8);
    std::vector<std::thread> threads;
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = Nettovial::shareManager(); });
    for (auto& thread : threads) thread.join();
    for (const auto& instance : seen) EXPECT_EQ(instance, Nettovial::shareManager());

    const auto shared = Nettovial::shareManager();
    EXPECT_EQ(shared->requestSerializer->timeoutInterval, 15.0);
    EXPECT_EQ(static_cast<int>(shared->requestSerializer->cachePolicy), 1);
    EXPECT_EQ(shared->responseSerializer->acceptableContentTypes,
              (std::set<std::string>{"application/json", "text/html", "text/json", "text/plain", "text/javascript"}));

    // An instance made directly keeps the default settings, which shows that the shared one's are
    // applied in shareManager() and not in the constructor.
    const auto plain = std::make_shared<Nettovial>();
    EXPECT_EQ(plain->requestSerializer->timeoutInterval, 60.0);
    EXPECT_EQ(static_cast<int>(plain->requestSerializer->cachePolicy), 0);
    EXPECT_FALSE(plain->responseSerializer->acceptableContentTypes->count("text/html"));

    // The request methods work on both; only the shared one takes an HTML answer.
    shared->requestURL(server.url("/page"), nullptr, success(), failure());
    ASSERT_TRUE(waitForCalls(1));
    plain->requestURL(server.url("/page"), nullptr, success(), failure());
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(calls, (std::vector<std::string>{"success", "failure"}));
    // The refusal of the content type is reported as undecodable content, although the body itself
    // would parse.
    EXPECT_EQ(failureCode, NSURLErrorCannotDecodeContentData);
}

}  // namespace
