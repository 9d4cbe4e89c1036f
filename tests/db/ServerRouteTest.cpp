// Which server a connection string may reach. A row any member of the workstation's
// group can change names the server, so only a TCP server that the settings allow is
// connected to; anything else fails as an unreachable server before a byte leaves.
#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "ScopedEnvironment.h"
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <atomic>
#include <string>
#include <thread>

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ServerRoute.h"
#include "platform/Error.h"
#include "platform/ServerPolicy.h"
#include "platform/Settings.h"

using namespace vx;
using namespace vx::db;

namespace {

// Counts the connections that reach it; each one is closed at once.
class CountingListener {
public:
    // Binds to loopback with port 0, leaving the system to pick a free port, which getsockname
    // reads back. A thread then accepts, counts and closes each connection at once.
    CountingListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0) return;
                // Atomic because the listener thread increments it while the test thread reads it.
                ++accepted;
                ::close(c);
            }
        });
    }
    // shutdown and close make the blocked accept() return an error, ending the thread so join()
    // returns.
    ~CountingListener() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    int port() const { return port_; }
    std::atomic<int> accepted{0};

private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

using EnvironmentValue = vx::test::ScopedEnvironment;

// The password in every connection string here; each error text is checked not to contain it.
const QString kClaveRuta = QStringLiteral("Clave#Secreta9");

// Opens on database "vx_dist" with the given policy, or the settings when it is nullopt. Even an
// allowed route fails, because CountingListener closes every connection at once.
vx::Error openError(const QString& dataSource, const std::optional<ServerPolicy>& policy) {
    Connection cn;
    cn.setConnectionString(serverConnectionString(dataSource, "vx_dist", kClaveRuta));
    cn.setConnectionTimeout(3);
    cn.setServerPolicy(policy);
    try {
        cn.open();
    } catch (const vx::Error& e) {
        return e;
    }
    ADD_FAILURE() << "the connection opened";
    return vx::Error(0, "");
}

// Every case fails as Unreachable. isRefusedRoute separates refusals before sending from failures
// after connecting, and the listener's count rises only for the reached cases.
TEST(ServerRoute, OnlyAllowedTcpServersAreConnectedTo) {
    CountingListener listener;
    const QString port = QString::number(listener.port());
    ServerPolicy policy;
    policy.tls = {false, {}};
    policy.allowedHosts = {"127.0.0.1", "localhost", "::1"};
    const struct {
        QString route;
        bool reached;  // false: refused before anything was sent
    } cases[] = {
        {"127.0.0.1," + port, true},
        {" 127.0.0.1 , " + port + " ", true},
        {"LocalHost," + port, true},
        {"", false},
        {"   ", false},
        {"," + port, false},
        {QDir::tempPath(), false},              // a Unix-socket folder
        {QDir::tempPath() + "," + port, false},
        {"@vx-socket," + port, false},          // an abstract socket
        {"127.0.0.1,127.0.0.1," + port, false},  // a list of hosts
        {"127.0.0.1," + port + ",5432", false},
        {"127.0.0.1,", false},
        {"127.0.0.1,0", false},
        {"127.0.0.1,65536", false},
        {"127.0.0.1,54 32", false},
        {"127.0.0.1,-" + port, false},
        {"127.0.0.1:" + port, false},
        {"local host," + port, false},
        {"localhost\n.example," + port, false},
        {"host=127.0.0.1," + port, false},
        {"db.example.org," + port, false},     // a server the settings do not name
        {"127.0.0.2," + port, false},
        {"127.000.000.001," + port, false},
    };
    // Running count of reached cases, compared after each case with the listener's count of
    // accepted connections.
    int reached = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route.toStdString());
        const vx::Error e = openError(c.route, policy);
        EXPECT_EQ(e.errorClass(), ErrorClass::Unreachable);
        EXPECT_EQ(isRefusedRoute(e), !c.reached) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains(kClaveRuta));
        if (!c.reached) {
            EXPECT_FALSE(e.text().contains('\n')) << "control characters reach the error log escaped";
        }
        if (c.reached) ++reached;
        EXPECT_EQ(listener.accepted, reached);
    }
}

// Without a policy of its own a connection follows the settings: server/host, and
// server/allowed_hosts besides.
TEST(ServerRoute, TheSettingsNameTheAllowedServers) {
    // TLS is disabled and channel binding unset for all cases; only server/host and
    // server/allowed_hosts change from case to case.
    EnvironmentValue mode("VX_SERVER_TLS_MODE", "disable");
    EnvironmentValue ca("VX_SERVER_CA_FILE", "");
    EnvironmentValue binding("VX_SERVER_CHANNEL_BINDING", nullptr);
    Settings& settings = Settings::instance();
    const struct {
        const char* host;
        const char* allowed;  // nullptr: not set
        bool reached;
    } cases[] = {
        {"127.0.0.1", nullptr, true},
        {"db.example.org", nullptr, false},
        {"db.example.org", "", false},
        {"db.example.org", "otro.example, 127.0.0.1", true},
        {"db.example.org", "otro.example localhost", false},
    };
    CountingListener listener;
    int reached = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " / " + (c.allowed ? c.allowed : "(unset)"));
        // Scoped per iteration; a nullptr value leaves the variable unset, and settings.clear()
        // runs before each open.
        EnvironmentValue host("VX_SERVER_HOST", c.host);
        EnvironmentValue allowed("VX_SERVER_ALLOWED_HOSTS", c.allowed);
        settings.clear();
        const vx::Error e = openError("127.0.0.1," + QString::number(listener.port()), std::nullopt);
        EXPECT_EQ(isRefusedRoute(e), !c.reached) << e.text().toStdString();
        if (c.reached) ++reached;
        EXPECT_EQ(listener.accepted, reached);
    }
    settings.clear();
}

// Each case copies a base with verify-full TLS and a host, then sets one key. serverPolicy must
// return the expected result and fill problem exactly when it fails.
TEST(ServerRoute, MalformedServerSettingsAreRefused) {
    EnvironmentValue mode("VX_SERVER_TLS_MODE", nullptr);
    EnvironmentValue ca("VX_SERVER_CA_FILE", nullptr);
    EnvironmentValue allowed("VX_SERVER_ALLOWED_HOSTS", nullptr);
    EnvironmentValue binding("VX_SERVER_CHANNEL_BINDING", nullptr);
    Settings s;
    s.clear();
    s.set(setting::ServerTlsMode, "verify-full");
    s.set(setting::ServerHost, "db.example.org");
    const struct {
        const char* key;
        const char* value;
        bool ok;
    } cases[] = {
        {setting::ServerAllowedHosts, "a.example,b.example 10.0.0.7", true},
        {setting::ServerAllowedHosts, "/run/postgresql", false},
        {setting::ServerAllowedHosts, "a.example,b_c", false},
        {setting::ServerChannelBinding, "require", true},
        {setting::ServerChannelBinding, "prefer", true},
        {setting::ServerChannelBinding, "disable", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        Settings t = s;
        t.set(c.key, c.value);
        ServerPolicy policy;
        QString problem;
        EXPECT_EQ(serverPolicy(t, &policy, &problem), c.ok) << problem.toStdString();
        EXPECT_EQ(problem.isEmpty(), c.ok);
    }
    // Channel binding needs TLS.
    s.set(setting::ServerChannelBinding, "require");
    // With TLS disabled, channel binding "require" is refused, and the problem text names the
    // server/channel_binding key.
    s.set(setting::ServerTlsMode, "disable");
    ServerPolicy policy;
    QString problem;
    EXPECT_FALSE(serverPolicy(s, &policy, &problem));
    EXPECT_TRUE(problem.contains("server/channel_binding")) << problem.toStdString();
}

}  // namespace
