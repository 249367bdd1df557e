#pragma once
// Test support for the HTTP client: a cpp-httplib server on a free loopback port and a
// gate that holds responses back until the test opens it.

#include "tests/Support/RunLoopPump.h"

#include <httplib.h>
// <arpa/nameser_compat.h>, pulled in by httplib, defines DELETE, the name of a client verb.
#undef DELETE

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Server threads wait on it; the test (or the server's shutdown) opens it.
class Gate {
public:
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

class LoopbackServer {
public:
    LoopbackServer() {
        // One request per connection: a kept-alive connection would hold stop() for seconds.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
    }
    ~LoopbackServer() {
        gate.open();
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    // Register the routes first, then start.
    httplib::Server& routes() { return server_; }
    void start() {
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() is lost on a server that is not running yet.
        while (!server_.is_running()) std::this_thread::yield();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    Gate gate;

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};
