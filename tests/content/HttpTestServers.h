/*
 * Loopback servers and a clock for the download tests. HttpServer wraps a plain or TLS httplib
 * server, records every request before routing and serves on its own thread until destroyed.
 * RawServer accepts one connection at a time, reads the request headers and hands the socket to
 * the test's callback, so a test can send responses that break HTTP rules. SteppingClock advances
 * its tick on each reading, and leftoverTempFiles lists the VXL* files a download may leave
 * behind.
 */
#pragma once
// Loopback servers for the downloader tests: an httplib server for ordinary answers
// (optionally TLS) and a raw socket server for answers no well-behaved server gives.
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Services.h"

namespace vxtest {

struct SeenRequest {
    std::string method, target, version;
    httplib::Headers headers;
    // Returns an empty string when the header is absent, which a test cannot tell apart from an
    // empty value; has() tells them apart.
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    bool has(const std::string& name) const { return headers.count(name) > 0; }
};

class HttpServer {
public:
    HttpServer() : server_(std::make_unique<httplib::Server>()) {}
    HttpServer(const std::string& certFile, const std::string& keyFile)
        : server_(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())) {}
    ~HttpServer() { stop(); }

    httplib::Server& routes() { return *server_; }

    // Binds 127.0.0.1 on a free port and serves on a thread until destroyed.
    void start() {
        // Returning Unhandled lets the normal routes answer after the request is recorded; the
        // lock is needed because httplib handles requests on its own threads while tests read
        // seen().
        server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.push_back({req.method, req.target, req.version, req.headers});
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // bind_to_any_port picks a free port, so parallel servers never collide.
        port_ = server_->bind_to_any_port("127.0.0.1");
        // Waits until the server runs, so a request sent right after start() is not refused.
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void stop() {
        // Stops only a server whose thread was started; a server never started has nothing to
        // stop.
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }

    int port() const { return port_; }
    // Returns a copy taken under the lock, safe to iterate while requests keep arriving.
    std::vector<SeenRequest> seen() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<SeenRequest> seen_;
};

// Answers every connection with bytes the test writes itself, after reading the request.
class RawServer {
public:
    using Answer = std::function<void(int fd)>;

    // Port 0 lets the kernel choose; the socket listens with a backlog of 8, and the serving
    // thread starts at once.
    explicit RawServer(Answer answer) : answer_(std::move(answer)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // Shutting the listening socket down makes the blocked accept fail, so serve() returns and the
    // join can finish.
    ~RawServer() {
        stopping_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }

    int port() const { return port_; }
    std::string lastRequest() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return last_;
    }

    static void send(int fd, const std::string& bytes) {
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }

private:
    void serve() {
        while (!stopping_) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::string request;
            char buf[1024];
            // Reads only up to the blank line that ends the headers, or until the client closes;
            // any body is not read.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, size_t(n));
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                last_ = request;
            }
            answer_(c);
            ::shutdown(c, SHUT_WR);
            while (::recv(c, buf, sizeof buf, 0) > 0) {
            }
            ::close(c);
        }
    }

    Answer answer_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::string last_;
};

// A clock whose tick moves by a fixed step at every reading.
class SteppingClock : public vx::IClock {
public:
    explicit SteppingClock(qint64 stepMs) : step_(stepMs) {}
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    // Returns the current tick and then advances it: a step of 100 yields 1000, 1100, 1200 and so
    // on.
    qint64 tickCount() const override {
        const qint64 t = tick_;
        tick_ += step_;
        return t;
    }
    void doEvents() override { ++events; }
    void pause(int) override {}
    int events = 0;

private:
    qint64 step_;
    mutable qint64 tick_ = 1000;
};

// Hidden files are included, so a dot-prefixed temporary file is found too.
inline QStringList leftoverTempFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("VXL*")}, QDir::Files | QDir::Hidden);
}

}  // namespace vxtest
