/*
 * Tests two parts of LinuxNetwork: anyInterfaceAlive, fed hand-built ifaddrs lists, and
 * checkConnection, aimed at listening sockets on loopback. Listener opens such a socket on a
 * chosen or free port and closes it on destruction. The connection tests cover reachable, closed
 * and default ports, unusable URLs, and a listener whose queue is full so a connect hangs until
 * the time-out.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "platform/Network.h"

namespace {

TEST(NetworkAlive, NeedsAnInterfaceOtherThanLoopbackUpWithAnAddress) {
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    sockaddr packet{};
    packet.sa_family = AF_PACKET;
    // Both flags are needed; each alone stands for a link that is down or not running in the cases
    // below.
    const unsigned upRunning = IFF_UP | IFF_RUNNING;

    struct Iface {
        unsigned flags;
        sockaddr* addr;
    };
    struct Case {
        const char* what;
        std::vector<Iface> ifaces;
        bool alive;
    } cases[] = {
        {"none", {}, false},
        {"loopback only", {{upRunning | IFF_LOOPBACK, reinterpret_cast<sockaddr*>(&v4)}}, false},
        {"ethernet v4", {{upRunning | IFF_LOOPBACK, reinterpret_cast<sockaddr*>(&v4)},
                         {upRunning, reinterpret_cast<sockaddr*>(&v4)}}, true},
        {"ethernet v6", {{upRunning, reinterpret_cast<sockaddr*>(&v6)}}, true},
        {"cable out", {{IFF_UP, reinterpret_cast<sockaddr*>(&v4)}}, false},
        {"down", {{IFF_RUNNING, reinterpret_cast<sockaddr*>(&v4)}}, false},
        {"link without address", {{upRunning, &packet}, {upRunning, nullptr}}, false},
    };
    for (Case& c : cases) {
        // The entries live in one vector and are chained through ifa_next as getifaddrs returns
        // them, and an empty case passes a null list.
        std::vector<ifaddrs> list(c.ifaces.size());
        for (size_t i = 0; i < list.size(); ++i) {
            list[i] = ifaddrs{};
            list[i].ifa_flags = c.ifaces[i].flags;
            list[i].ifa_addr = c.ifaces[i].addr;
            list[i].ifa_next = i + 1 < list.size() ? &list[i + 1] : nullptr;
        }
        EXPECT_EQ(vx::anyInterfaceAlive(list.empty() ? nullptr : list.data()), c.alive) << c.what;
    }
}

// A listening socket on loopback; port 0 picks a free port.
struct Listener {
    // backlog is passed to listen; wanted 0 lets the kernel choose a port.
    explicit Listener(int backlog = 16, in_port_t wanted = 0) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(wanted);
        // On failure fd is -1 and port stays 0, which the tests check before use.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0) {
            ::close(fd);
            fd = -1;
            return;
        }
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        // getsockname reports the port actually bound, needed when the kernel chose it.
        port = ntohs(a.sin_port);
    }
    ~Listener() {
        if (fd >= 0) ::close(fd);
    }
    QString url(const char* scheme = "https") const { return QStringLiteral("%1://127.0.0.1:%2/x").arg(scheme).arg(port); }
    int fd = -1;
    int port = 0;
};

TEST(ConnectionCheck, ReachesAListeningPort) {
    Listener l;
    ASSERT_GE(l.fd, 0);
    vx::LinuxNetwork net;
    // The listener never accepts or answers, so success here only needs the TCP connection to be
    // made, whatever the scheme.
    EXPECT_TRUE(net.checkConnection(l.url("https"), 2000));
    EXPECT_TRUE(net.checkConnection(l.url("http"), 2000));
    EXPECT_TRUE(net.checkConnection(QStringLiteral("127.0.0.1:%1").arg(l.port), 2000));  // https assumed
    // localhost may name ::1 first, where nothing listens; the next address is tried.
    EXPECT_TRUE(net.checkConnection(QStringLiteral("https://localhost:%1/").arg(l.port), 2000));
}

TEST(ConnectionCheck, FailsOnAClosedPortOrAnUnusableUrl) {
    int closedPort;
    {
        Listener l;
        // The listener closes at the end of this block, leaving a port nobody listens on.
        closedPort = l.port;
    }
    vx::LinuxNetwork net;
    EXPECT_FALSE(net.checkConnection(QStringLiteral("https://127.0.0.1:%1/").arg(closedPort), 2000));
    for (const char* bad : {"", "https://", "ftp://127.0.0.1/", "http://[::1/"})
        EXPECT_FALSE(net.checkConnection(QString::fromLatin1(bad), 2000)) << bad;
}

TEST(ConnectionCheck, UsesTheSchemesDefaultPort) {
    Listener l(16, 80);
    if (l.fd < 0) GTEST_SKIP() << "port 80 of loopback is not available";
    // The URL names no port, so reaching the listener on 80 shows the http default is used.
    EXPECT_TRUE(vx::LinuxNetwork().checkConnection("http://127.0.0.1/instaladores", 2000));
}

TEST(ConnectionCheck, GivesUpAfterTheTimeOut) {
    // A listener whose queue is full drops new handshakes, so a connect never
    // completes; fill the queue first.
    Listener l(0);
    ASSERT_GE(l.fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(in_port_t(l.port));
    std::vector<int> clients;
    bool stalled = false;
    for (int i = 0; i < 32 && !stalled; ++i) {
        // Nonblocking, so a connect that cannot finish returns at once and poll can time it.
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        clients.push_back(c);
        if (::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) continue;
        pollfd p{c, POLLOUT, 0};
        // poll returning 0 after 300 ms means this connect is stuck waiting, so the queue is full.
        stalled = ::poll(&p, 1, 300) == 0;
    }
    if (stalled) {
        EXPECT_FALSE(vx::LinuxNetwork().checkConnection(l.url(), 300));
    }
    // The clients are closed before a possible skip so no socket outlives the test.
    for (int c : clients) ::close(c);
    if (!stalled) GTEST_SKIP() << "the listen queue never filled";
}

}  // namespace
