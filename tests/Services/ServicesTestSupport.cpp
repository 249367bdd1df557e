/*
 * Supplies the service tests with an in-process HTTP server, a console recorder, archive building
 * and a fixture that resets shared state. Request handlers run on the server's threads while tests
 * read from the main thread, so hit counts sit behind a mutex and the release flag is atomic. The
 * fixture empties the folders first, then drops loaded instances, then configures the cloud
 * services, so nothing is loaded from a previous test's files. Handlers capture the server object
 * itself, which is why its destructor stops the server and joins its thread before the members go.
 */
#include "tests/Services/ServicesTestSupport.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Zip/ZipWriter.h"
#include "tests/Support/RunLoopPump.h"

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <sstream>

LoopbackServer::LoopbackServer() : server_(std::make_unique<httplib::Server>()) {
    server_->set_keep_alive_max_count(1);  // closes each connection, so stop() never waits
    // Binding happens before the thread starts, so the port is known to url() as soon as the
    // constructor returns. The loop below then waits until the server accepts requests.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
}

LoopbackServer::~LoopbackServer() {
    // Has to come before stop(): a stalled response loops until this flag is set, and its handler
    // thread would otherwise keep the shutdown waiting.
    released_ = true;
    server_->stop();
    thread_.join();
}

std::string LoopbackServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int LoopbackServer::hits(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Uses find instead of operator[], so asking about a path that was never requested gives 0 and
    // adds no entry.
    auto found = hits_.find(path);
    return found == hits_.end() ? 0 : found->second;
}

void LoopbackServer::respond(const std::string& path, const std::string& body, const httplib::Request& request,
                             httplib::Response& response) {
    std::size_t offset = 0;
    const std::string range = request.get_header_value("Range");
    {
        // The lock covers only the counter. The body is not changed after registration and needs
        // no protection.
        std::lock_guard<std::mutex> lock(mutex_);
        ++hits_[path];
    }
    // For "bytes=100-", the text after the prefix is "100-", and stoul reads 100 and stops at the
    // dash. Without a Range header the offset stays 0 and the status is left alone.
    if (range.rfind("bytes=", 0) == 0) offset = std::stoul(range.substr(6));
    response.set_header("ETag", "\"v1\"");
    response.set_header("Accept-Ranges", "bytes");
    // The server library cuts a ranged answer out of the whole body itself (and says so in
    // Content-Range); cutting it here as well would send the tail of the tail.
    if (offset > 0 && offset < body.size()) response.status = 206;
    response.set_content(body, "application/octet-stream");
}

void LoopbackServer::serve(const std::string& path, std::string body) {
    // The handler is stored and may run many times, so the body is shared with it instead of
    // living in this call's parameter.
    auto shared = std::make_shared<std::string>(std::move(body));
    server_->Get(path, [this, path, shared](const httplib::Request& request, httplib::Response& response) {
        respond(path, *shared, request, response);
    });
}

void LoopbackServer::fail(const std::string& path, int status) {
    server_->Get(path, [this, path, status](const httplib::Request&, httplib::Response& response) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++hits_[path];
        }
        response.status = status;
        response.set_content("failure", "text/plain");
    });
}

void LoopbackServer::stall(const std::string& path, std::string body) {
    auto shared = std::make_shared<std::string>(std::move(body));
    server_->Get(path, [this, path, shared](const httplib::Request& request, httplib::Response& response) {
        // Once released, the path behaves like one registered with serve(), including ranges, so a
        // client can come back for the remainder.
        if (released_) return respond(path, *shared, request, response);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++hits_[path];
        }
        response.set_header("ETag", "\"v1\"");
        response.set_header("Accept-Ranges", "bytes");
        // The full size is announced although only half is sent, which lets the client recognise
        // the body as incomplete.
        response.set_content_provider(shared->size(), "application/octet-stream",
                                      [this, shared](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          // The provider is called again with the offset reached
                                          // so far. For a body of 11 bytes half is 5: the call at
                                          // offset 0 writes 5 bytes, and the call at offset 5 goes
                                          // on to wait.
                                          const std::size_t half = shared->size() / 2;
                                          if (offset < half) return sink.write(shared->data() + offset, half - offset);
                                          while (!released_ && sink.is_writable()) std::this_thread::yield();
                                          // A response already waiting is broken off on release,
                                          // not completed. The client gets the rest only through a
                                          // new request.
                                          return false;
                                      });
    });
}

void LoopbackServer::cut(const std::string& path, std::string body) {
    auto shared = std::make_shared<std::string>(std::move(body));
    // Neither a Range header nor release() has any influence here: each request to this path gets
    // the first half and then a dropped connection.
    server_->Get(path, [this, path, shared](const httplib::Request&, httplib::Response& response) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++hits_[path];
        }
        response.set_header("ETag", "\"v1\"");
        response.set_content_provider(shared->size(), "application/octet-stream",
                                      [shared](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          const std::size_t half = shared->size() / 2;
                                          if (offset < half) return sink.write(shared->data() + offset, half - offset);
                                          return false;  // drops the connection mid-body
                                      });
    });
}

bool pumpUntil(const std::function<bool()>& condition) { return pumpRunLoopUntil(condition); }

ConsoleCapture::ConsoleCapture() {
    // The callback keeps a pointer to this object, so the destructor has to unregister it before
    // the lines and the mutex disappear.
    Log::setObserver([this](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
    });
}

ConsoleCapture::~ConsoleCapture() { Log::setObserver(nullptr); }

std::vector<std::string> ConsoleCapture::lines() const {
    // Returns a copy made under the lock, so callers can walk through it while other threads go on
    // logging.
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

bool ConsoleCapture::contains(const std::string& line) const {
    // Takes the copy through lines(), which locks by itself. Holding the mutex here as well would
    // deadlock, as it is not recursive. The whole line has to match, not a part of it.
    const auto all = lines();
    return std::find(all.begin(), all.end(), line) != all.end();
}

int ConsoleCapture::count(const std::string& prefix) const {
    int result = 0;
    // rfind with position 0 can match only at the start of the line, so text further along does
    // not count.
    for (const auto& line : lines()) result += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return result;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string makeArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
                        const std::string& password) {
    {
        // The inner block ends the writer's life before the file is read back, so the returned
        // bytes are those of the finished archive.
        ZipWriter zip(path);
        for (const auto& [name, text] : entries) zip.addFile(name, text, password);
    }
    return readFile(path);
}

#include "Platform/Cloud/CloudServices.h"
#include "Platform/Cloud/RemoteConfig.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Src/Services/DataManager.h"
#include "Src/Services/RemoteConfigManager.h"

#include <filesystem>

void ServicesTest::SetUp() {
    RunLoop::main().useManualClock(true);
    auto& files = FileManager::defaultManager();
    // Removes what lies inside the two folders but keeps the folders themselves.
    for (const auto& folder : {files.documentsDirectory().path(), files.preferencesDirectory().path()})
        for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry);
    relaunch();
    configureDatabase("Catalogue/catalogue.json", "Catalogue/remote-config.json");
}

void ServicesTest::TearDown() {
    // Lets queued work finish while the instances it refers to still exist, and before the next
    // test starts.
    RunLoop::main().runUntilIdle();
    relaunch();
    CloudServices::resetForTesting();
}

// Files on disk and the cloud configuration are left as they are, so a test can relaunch over its
// own data. A test that needs another address calls configureDatabase afterwards.
void ServicesTest::relaunch() {
    DataManager::resetForTesting();
    RemoteConfigManager::shared().resetForTesting();
    RemoteConfig::resetForTesting();
    UserDefaults::resetForTesting();
}

void ServicesTest::configureDatabase(const std::string& databaseURL, const std::string& remoteConfigURL) {
    PropertyList::Dictionary values{{CloudOptions::databaseURLKey, databaseURL}};
    // An empty address leaves the key out altogether, which is different from storing an empty
    // string.
    if (!remoteConfigURL.empty()) values[CloudOptions::remoteConfigURLKey] = remoteConfigURL;
    CloudServices::configure(*CloudOptions::fromDictionary(values));
}

std::string ServicesTest::documents() const { return FileManager::defaultManager().documentsDirectory().path(); }
