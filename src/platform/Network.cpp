/*
 * Answers two questions without Qt networking: whether any non-loopback interface is up and has an
 * address, read from getifaddrs, and whether a URL's host accepts a TCP connection.
 * checkConnection turns the URL into a host and port and resolves the name on a detached thread.
 * It then tries each address with a non-blocking connect polled against the same deadline, so
 * lookup and connects together stay within the time-out.
 */
#include "platform/Network.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QUrl>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vx {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, so poll gets 0 once time is up rather than a negative value, which would wait
// without limit.
int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

struct AddrInfoDeleter {
    void operator()(addrinfo* a) const {
        if (a) ::freeaddrinfo(a);
    }
};
using AddrList = std::unique_ptr<addrinfo, AddrInfoDeleter>;

// getaddrinfo cannot be given a time-out, so it runs on its own thread; when the
// time is up the caller leaves and the thread cleans up after itself.
AddrList lookUp(const std::string& host, const std::string& port, Clock::time_point deadline) {
    // Shared through shared_ptr, so it outlives whichever side leaves first; abandoned tells the
    // worker to free its own result because nobody will take it.
    struct Lookup {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        addrinfo* result = nullptr;
        bool abandoned = false;
    };
    auto state = std::make_shared<Lookup>();
    std::thread([state, host, port] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &res) != 0) res = nullptr;
        std::lock_guard lock(state->m);
        if (state->abandoned) {
            if (res) ::freeaddrinfo(res);
            return;
        }
        state->result = res;
        state->done = true;
        state->cv.notify_one();
    }).detach();

    std::unique_lock lock(state->m);
    // False only when the deadline passed with done still false; abandoned is set under the same
    // lock the worker checks, so exactly one side frees the list.
    if (!state->cv.wait_until(lock, deadline, [&] { return state->done; })) {
        state->abandoned = true;
        return nullptr;
    }
    return AddrList(state->result);
}

bool connectOne(const addrinfo* a, Clock::time_point deadline) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) return false;
    bool ok = false;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
        ok = true;
    } else if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int r;
        do {
            r = ::poll(&p, 1, remainingMs(deadline));
        } while (r < 0 && errno == EINTR);
        if (r > 0) {
            int error = 0;
            socklen_t len = sizeof error;
            ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace

bool anyInterfaceAlive(const ifaddrs* list) {
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr) continue;
        if (i->ifa_addr->sa_family != AF_INET && i->ifa_addr->sa_family != AF_INET6) continue;
        if (i->ifa_flags & IFF_LOOPBACK) continue;
        if ((i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING)) return true;
    }
    return false;
}

bool LinuxNetwork::isNetworkAlive() const {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    const bool alive = anyInterfaceAlive(list);
    ::freeifaddrs(list);
    return alive;
}

bool LinuxNetwork::checkConnection(const QString& url, int timeoutMs) const {
    QString text = url.trimmed();
    if (!text.contains(QLatin1String("://"))) text.prepend(QLatin1String("https://"));
    const QUrl u(text, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || u.host().isEmpty()) return false;
    int defaultPort = 0;
    if (scheme == QLatin1String("https")) defaultPort = 443;
    else if (scheme == QLatin1String("http")) defaultPort = 80;
    const int port = u.port(defaultPort);
    // Schemes other than http and https have no default port, so they fail here unless the URL
    // names one.
    if (port <= 0) return false;

    // A zero or negative timeout gives a deadline that has already passed, leaving no time for the
    // lookup or any connect.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    const AddrList addresses = lookUp(u.host(QUrl::FullyEncoded).toStdString(), std::to_string(port), deadline);
    for (const addrinfo* a = addresses.get(); a; a = a->ai_next) {
        if (remainingMs(deadline) <= 0) break;
        if (connectOne(a, deadline)) return true;
    }
    return false;
}

}  // namespace vx
