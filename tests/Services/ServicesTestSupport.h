#pragma once
// Shared by the service tests: a loopback HTTP server, run-loop pumping, console capture.

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Log.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}

// Serves files from memory on 127.0.0.1 (port 0), honouring range requests; a "stall" file
// sends half its bytes and waits until released. Misbehaving servers are ScriptedServer's.
class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();

    void serve(const std::string& path, std::string body);
    void fail(const std::string& path, int status);
    // Sends the first half of the body, then hangs until release() (or the client leaves).
    void stall(const std::string& path, std::string body);
    // Sends the first half of the body and closes the connection.
    void cut(const std::string& path, std::string body);
    void release() { released_ = true; }

    std::string url(const std::string& path) const;
    int hits(const std::string& path) const;

private:
    void respond(const std::string& path, const std::string& body, const httplib::Request& request,
                 httplib::Response& response);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> released_{false};
    mutable std::mutex mutex_;
    std::map<std::string, int> hits_;
};

// Runs the main run loop until the condition holds or about ten seconds have passed.
bool pumpUntil(const std::function<bool()>& condition);

// Collects the console lines while alive.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    std::vector<std::string> lines() const;
    bool contains(const std::string& line) const;
    int count(const std::string& prefix) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

std::string readFile(const std::string& path);
// A password-protected archive of the given entries, as the catalogue's archives are made.
std::string makeArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
                        const std::string& password);

#include <gtest/gtest.h>

// A fresh catalogue world per test: manual clock, empty documents and preferences,
// no catalogue instance, the cloud services pointing at the given database address.
class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void configureDatabase(const std::string& databaseURL, const std::string& remoteConfigURL = "");
    // Forgets every loaded instance, as a new launch over the same home would.
    void relaunch();
    std::string documents() const;
};
