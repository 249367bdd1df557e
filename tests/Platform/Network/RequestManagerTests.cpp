// The request manager against a loopback server: parameter encoding per verb, the
// serializers' settings, and the failures a caller must be able to tell apart.
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Network/HTTPSessionManager.h"
#include "tests/Platform/Network/LoopbackServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <optional>

namespace {

// What one request led to. The blocks overwrite it as a whole, so nothing of an earlier state
// remains. task stays null when no request could be made.
struct Reply {
    bool done = false;
    bool onMain = false;
    std::shared_ptr<URLSessionDataTask> task;
    nlohmann::json object;
    std::optional<NSError> error;
};

// The block holds a reference, so reply must outlive it; send and the tests pump until done is set
// before reply goes out of scope.
HTTPSessionManager::SuccessBlock recordSuccess(Reply& reply) {
    return [&reply](const std::shared_ptr<URLSessionDataTask>& task, const nlohmann::json& object) {
        reply = Reply{true, isMainThread(), task, object, std::nullopt};
    };
}

HTTPSessionManager::FailureBlock recordFailure(Reply& reply) {
    return [&reply](const std::shared_ptr<URLSessionDataTask>& task, const NSError& error) {
        // nullptr becomes a JSON null, so object does not look like an answer after a failure.
        reply = Reply{true, isMainThread(), task, nullptr, error};
    };
}

class RequestManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.routes().set_default_headers({});
        // Sends back the request as the server saw it, so the tests can compare what went over the
        // wire. target is the path with its query still percent-encoded.
        auto echo = [](const httplib::Request& request, httplib::Response& response) {
            const nlohmann::json body = {{"method", request.method},
                                         {"target", request.target},
                                         {"body", request.body},
                                         {"contentType", request.get_header_value("Content-Type")}};
            response.set_content(body.dump(), "application/json; charset=utf-8");
        };
        server.routes().Get("/echo", echo).Post("/echo", echo).Put("/echo", echo).Delete("/echo", echo);
        server.routes().Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            // Valid JSON of an accepted type, so the status alone makes this response fail.
            response.set_content(R"({"reason":"gone"})", "application/json");
        });
        server.routes().Get("/xml", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<a/>", "text/xml");
        });
        server.routes().Get("/broken", [](const httplib::Request&, httplib::Response& response) {
            // The type is right but the text ends in the middle of the object, so this answer gets
            // as far as the parser.
            response.set_content("{\"a\":", "application/json");
        });
        server.routes().Get("/empty", [](const httplib::Request&, httplib::Response& response) {
            response.status = 204;
        });
        server.routes().Get("/html", [](const httplib::Request&, httplib::Response& response) {
            // Valid JSON under a type that is not accepted by default, so only the type check can
            // refuse it.
            response.set_content("[1,2]", "text/html");
        });
        server.start();
    }

    // Runs one request to its end. Only GET and POST take a progress block, passed as nullptr
    // here. A verb other than these four starts nothing, and the wait then fails.
    Reply send(const std::string& verb, const std::string& path, const nlohmann::json& parameters) {
        Reply reply;
        if (verb == "GET") manager->GET(server.url(path), parameters, nullptr, recordSuccess(reply), recordFailure(reply));
        if (verb == "POST") manager->POST(server.url(path), parameters, nullptr, recordSuccess(reply), recordFailure(reply));
        if (verb == "PUT") manager->PUT(server.url(path), parameters, recordSuccess(reply), recordFailure(reply));
        if (verb == "DELETE") manager->DELETE(server.url(path), parameters, recordSuccess(reply), recordFailure(reply));
        EXPECT_TRUE(pumpRunLoopUntil([&] { return reply.done; }));
        return reply;
    }

    LoopbackServer server;
    std::shared_ptr<HTTPSessionManager> manager = HTTPSessionManager::manager();
};

const nlohmann::json kParameters = {{"a", 1}, {"b", "x y&z"}, {"c", {1, 2}}, {"d", {{"e", true}}}, {"f", nullptr}};
// How kParameters must look when encoded. The JSON object keeps its keys sorted, so the order is
// fixed. In b the space becomes %20 and the ampersand %26, or it would start a new pair. The array
// repeats c[] for each element and the nested object becomes d[e], with the brackets escaped as
// %5B and %5D. The null leaves the bare key f without an equals sign.
const std::string kEncoded = "a=1&b=x%20y%26z&c%5B%5D=1&c%5B%5D=2&d%5Be%5D=true&f";

// GET and DELETE carry the parameters in the query and send neither body nor content type; POST
// and PUT leave the address alone and send the same text as a form body.
TEST_F(RequestManagerTest, EachVerbEncodesItsParametersWhereItShould) {
    struct Case {
        std::string verb;
        std::string target;
        std::string body;
        std::string contentType;
    };
    const Case cases[] = {
        {"GET", "/echo?" + kEncoded, "", ""},
        {"DELETE", "/echo?" + kEncoded, "", ""},
        {"POST", "/echo", kEncoded, "application/x-www-form-urlencoded"},
        {"PUT", "/echo", kEncoded, "application/x-www-form-urlencoded"},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.verb);
        const Reply reply = send(expected.verb, "/echo", kParameters);
        ASSERT_FALSE(reply.error) << reply.error->localizedDescription;
        EXPECT_TRUE(reply.onMain);
        ASSERT_TRUE(reply.task);
        EXPECT_EQ(reply.task->state(), URLSessionTask::State::completed);
        EXPECT_EQ(reply.object["method"], expected.verb);
        EXPECT_EQ(reply.object["target"], expected.target);
        EXPECT_EQ(reply.object["body"], expected.body);
        EXPECT_EQ(reply.object["contentType"], expected.contentType);
    }
}

TEST_F(RequestManagerTest, QueryParametersJoinAnExistingQuery) {
    const Reply reply = send("GET", "/echo?x=0", {{"y", "1"}});
    ASSERT_FALSE(reply.error);
    // The address already has a question mark, so the new pair is appended with an ampersand after
    // the old one.
    EXPECT_EQ(reply.object["target"], "/echo?x=0&y=1");
}

TEST_F(RequestManagerTest, SerializerSettingsReachTheRequest) {
    // The settings are made before send, because the request is built from the serializer during
    // the call.
    manager->requestSerializer->timeoutInterval = 15.0;
    manager->requestSerializer->cachePolicy = URLRequest::CachePolicy::reloadIgnoringLocalCacheData;
    manager->requestSerializer->setValue("yes", "X-Probe");
    const Reply reply = send("GET", "/echo", nullptr);
    ASSERT_TRUE(reply.task);
    EXPECT_EQ(reply.task->originalRequest().timeoutInterval, 15.0);
    // Pins the number behind the enumerator, not just its name.
    EXPECT_EQ(static_cast<int>(reply.task->originalRequest().cachePolicy), 1);
    // Set as X-Probe and read as x-probe: header names are looked up without regard to case.
    EXPECT_EQ(reply.task->originalRequest().valueForHTTPHeaderField("x-probe"), "yes");
}

// Each path fails at a different check or for a different type, and the code tells which: the
// status, the content type or the parsing. The domain is the same for them all.
TEST_F(RequestManagerTest, RefusedResponsesFailWithAReasonOfTheirOwn) {
    struct Case {
        std::string path;
        long code;
    };
    const Case cases[] = {
        {"/missing", NSURLErrorBadServerResponse},
        {"/xml", NSURLErrorCannotDecodeContentData},
        {"/broken", NSURLErrorCannotParseResponse},
        {"/html", NSURLErrorCannotDecodeContentData},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.path);
        const Reply reply = send("GET", expected.path, nullptr);
        ASSERT_TRUE(reply.error);
        EXPECT_TRUE(reply.onMain);
        EXPECT_EQ(reply.error->domain, URLResponseSerializationErrorDomain);
        EXPECT_EQ(reply.error->code, expected.code);
        // The body stays available to the caller even though it was refused.
        ASSERT_TRUE(reply.error->dataForKey(URLResponseSerializationErrorDataKey));
        ASSERT_TRUE(reply.task);
        EXPECT_TRUE(reply.task->response());
    }
    EXPECT_NE(send("GET", "/missing", nullptr).error->localizedDescription.find("404"), std::string::npos);
}

TEST_F(RequestManagerTest, AcceptableContentTypesAreTheCallersChoice) {
    // Adds to the accepted types without replacing them; the same /html answer is refused in the
    // test above.
    manager->responseSerializer->acceptableContentTypes->insert("text/html");
    const Reply reply = send("GET", "/html", nullptr);
    ASSERT_FALSE(reply.error);
    EXPECT_EQ(reply.object, nlohmann::json({1, 2}));
}

TEST_F(RequestManagerTest, AnEmptyBodySucceedsWithNull) {
    const Reply reply = send("GET", "/empty", nullptr);
    ASSERT_FALSE(reply.error);
    // A 204 has neither body nor content type, and that must count neither as a wrong type nor as
    // broken JSON.
    EXPECT_TRUE(reply.object.is_null());
}

TEST_F(RequestManagerTest, RequestsThatCannotBeMadeFailWithoutATask) {
    const std::string addresses[] = {"", "not an address", "ftp://127.0.0.1/file", "file:///etc/passwd"};
    for (const auto& address : addresses) {
        SCOPED_TRACE(address);
        Reply reply;
        // No task is returned, and the failure block must not run inside the call, so a caller
        // sees the null result before the error arrives.
        EXPECT_FALSE(manager->GET(address, nullptr, nullptr, recordSuccess(reply), recordFailure(reply)));
        EXPECT_FALSE(reply.done);  // reported later, like every outcome
        ASSERT_TRUE(pumpRunLoopUntil([&] { return reply.done; }));
        ASSERT_TRUE(reply.error);
        EXPECT_EQ(reply.error->code, NSURLErrorBadURL);
        EXPECT_FALSE(reply.task);
    }
    Reply reply;
    // An array at the top level has no keys to build form pairs from, so this fails although the
    // address is good.
    manager->POST(server.url("/echo"), nlohmann::json::array({1}), nullptr, recordSuccess(reply), recordFailure(reply));
    ASSERT_TRUE(pumpRunLoopUntil([&] { return reply.done; }));
    EXPECT_TRUE(reply.error);
}

TEST_F(RequestManagerTest, PostReportsUploadProgressOnTheClientsThread) {
    // Both are atomic because the progress block writes them on another thread than the one that
    // checks them.
    std::atomic<double> last{0.0};
    std::atomic<bool> offMain{true};
    Reply reply;
    // Small enough for the test server's limit on form bodies (8 KiB).
    const nlohmann::json large = {{"blob", std::string(6000, 'x')}};
    manager->POST(
        server.url("/echo"), large,
        [&](const Progress& progress) {
            last = progress.fractionCompleted();
            // The flag starts true and can only turn false, so a single call on the main thread
            // fails the test.
            if (isMainThread()) offMain = false;
        },
        recordSuccess(reply), recordFailure(reply));
    ASSERT_TRUE(pumpRunLoopUntil([&] { return reply.done; }));
    ASSERT_FALSE(reply.error) << reply.error->localizedDescription;
    // This also proves that progress was reported at all: without a call last would still be 0.0
    // and offMain would be true for no reason.
    EXPECT_EQ(last.load(), 1.0);
    EXPECT_TRUE(offMain.load());
    // The letter x needs no escaping, so the body is 5 + 6000 = 6005 characters long.
    EXPECT_EQ(reply.object["body"].get<std::string>().size(), std::string("blob=").size() + 6000);
}

}  // namespace
