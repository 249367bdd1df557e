#pragma once
// A raw HTTP/1.1 server on a free loopback port whose answers are scripted byte for byte:
// it can send what a library server never would (a wrong Content-Range, more bytes than
// its Content-Length, a cut chunked body, a body without end). It records every request
// with the connection it came on.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ScriptedRequest {
    std::string target;                          // "/file.zip"
    std::map<std::string, std::string> headers;  // names lower-cased
    int connection = 0;                          // 1 for the first connection accepted, and so on

    std::string header(const std::string& name) const {
        auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
    // "GET /file.zip", plus " Range: …" and " If-Range: …" when sent: what the tests compare.
    std::string summary() const {
        std::string text = "GET " + target;
        if (!header("range").empty()) text += " Range: " + header("range");
        if (!header("if-range").empty()) text += " If-Range: " + header("if-range");
        return text;
    }
};

struct ScriptedReply {
    enum class Then {
        close,      // close the connection after the bytes
        keepAlive,  // read the next request on the same connection
        stall,      // keep the connection open, silent, until release() or the client leaves
        endless,    // keep sending filler bytes until the client leaves
    };
    std::string bytes;  // status line, headers and as much body as is to be sent
    Then then = Then::close;

    // Status line, the given header lines and the body bytes; a Content-Length of the body
    // is added unless the headers give a length or a transfer coding of their own.
    static ScriptedReply answer(const std::string& status, const std::vector<std::string>& headers,
                                const std::string& body, Then then = Then::close) {
        std::string head = "HTTP/1.1 " + status + "\r\n";
        bool framed = false;
        for (const auto& line : headers) {
            head += line + "\r\n";
            framed = framed || line.rfind("Transfer-Encoding:", 0) == 0 || line.rfind("Content-Length:", 0) == 0;
        }
        if (!framed) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        if (then == Then::close) head += "Connection: close\r\n";
        return {head + "\r\n" + body, then};
    }
};

class ScriptedServer {
public:
    // The script answers the index-th request (0-based) of the whole server.
    using Script = std::function<ScriptedReply(const ScriptedRequest&, std::size_t index)>;

    explicit ScriptedServer(Script script) : script_(std::move(script)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~ScriptedServer() {
        stopping_ = true;
        acceptor_.join();
        ::close(listener_);
        for (auto& thread : connections_) thread.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    void release() { released_ = true; }

    std::vector<ScriptedRequest> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    std::vector<std::string> summaries() const {
        std::vector<std::string> result;
        for (const auto& request : requests()) result.push_back(request.summary());
        return result;
    }

private:
    // Waits until the socket is readable; false once the server stops.
    bool readable(int socket) const {
        while (!stopping_) {
            pollfd poller{socket, POLLIN, 0};
            if (::poll(&poller, 1, 20) > 0) return true;
        }
        return false;
    }

    void acceptLoop() {
        int count = 0;
        while (readable(listener_)) {
            const int socket = ::accept(listener_, nullptr, nullptr);
            if (socket < 0) continue;
            connections_.emplace_back([this, socket, index = ++count] { serve(socket, index); });
        }
    }

    void serve(int socket, int connection) {
        std::string pending;
        for (;;) {
            ScriptedRequest request;
            if (!readRequest(socket, pending, request)) break;
            request.connection = connection;
            std::size_t index;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                index = requests_.size();
                requests_.push_back(request);
            }
            const ScriptedReply reply = script_(request, index);
            if (!send(socket, reply.bytes)) break;
            if (reply.then == ScriptedReply::Then::keepAlive) continue;
            if (reply.then == ScriptedReply::Then::stall) waitForReleaseOrHangUp(socket);
            if (reply.then == ScriptedReply::Then::endless) {
                const std::string filler(64 * 1024, 'z');
                while (!stopping_ && send(socket, filler)) {}
            }
            break;
        }
        ::close(socket);
    }

    bool readRequest(int socket, std::string& pending, ScriptedRequest& request) const {
        std::size_t end;
        while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
            if (!readable(socket)) return false;
            char buffer[4096];
            const ssize_t count = ::recv(socket, buffer, sizeof(buffer), 0);
            if (count <= 0) return false;
            pending.append(buffer, static_cast<std::size_t>(count));
        }
        const std::string head = pending.substr(0, end);
        pending.erase(0, end + 4);
        std::size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        const auto blank = first.find(' ');
        request.target = first.substr(blank + 1, first.rfind(' ') - blank - 1);
        while (lineEnd != std::string::npos) {
            const std::size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line =
                head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = line.substr(0, colon);
            for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        }
        return true;
    }

    bool send(int socket, const std::string& bytes) const {
        std::size_t sent = 0;
        while (sent < bytes.size() && !stopping_) {
            pollfd poller{socket, POLLOUT, 0};
            if (::poll(&poller, 1, 20) <= 0) continue;
            const ssize_t count = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (count <= 0) return false;
            sent += static_cast<std::size_t>(count);
        }
        return sent == bytes.size();
    }

    void waitForReleaseOrHangUp(int socket) const {
        while (!stopping_ && !released_) {
            pollfd poller{socket, POLLIN, 0};
            if (::poll(&poller, 1, 20) > 0) {
                char byte;
                if (::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) return;  // the client left
            }
        }
    }

    Script script_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> released_{false};
    std::thread acceptor_;
    std::vector<std::thread> connections_;  // the acceptor's thread only, until joined
    mutable std::mutex mutex_;
    std::vector<ScriptedRequest> requests_;
};

// A file with a strong tag whose first answer announces the whole body, sends half and then
// stalls until release(); later answers give exactly the part a range asks for (206), or the
// whole body (200) when ranges are not honoured.
inline ScriptedServer::Script stallingFile(std::string body, bool honourRanges) {
    return [body = std::move(body), honourRanges](const ScriptedRequest& request, std::size_t index) {
        const std::string tag = "ETag: \"v1\"";
        if (index == 0)
            return ScriptedReply::answer("200 OK", {tag, "Content-Length: " + std::to_string(body.size())},
                                         body.substr(0, body.size() / 2), ScriptedReply::Then::stall);
        const std::string range = request.header("range");
        if (!honourRanges || range.rfind("bytes=", 0) != 0) return ScriptedReply::answer("200 OK", {tag}, body);
        const std::size_t first = std::stoul(range.substr(6));
        const std::string contentRange = "Content-Range: bytes " + std::to_string(first) + "-" +
                                         std::to_string(body.size() - 1) + "/" + std::to_string(body.size());
        return ScriptedReply::answer("206 Partial Content", {tag, contentRange}, body.substr(first));
    };
}
