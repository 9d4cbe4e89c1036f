// TLS to the database server: a server that proves its identity with a certificate of
// the named authority is used; any other server is treated as unreachable before the
// user name or the password leave this machine.
#include <gtest/gtest.h>

#include "QtPrinters.h"
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <csignal>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "PgServer.h"
#include "db/Connection.h"
#include "platform/Error.h"
#include "platform/Settings.h"

using namespace vx::db;
using vx::ErrorClass;

namespace {

QString tlsFile(const char* name) { return qEnvironmentVariable("VX_PG_TLS_DIR") + "/" + name; }

#define VX_REQUIRE_TLS_FILES()                                                                   \
    do {                                                                                         \
        VX_REQUIRE_PG();                                                                         \
        if (qEnvironmentVariableIsEmpty("VX_PG_TLS_DIR"))                                        \
            GTEST_SKIP() << "the test cluster runs without TLS (pg-cluster.sh start ENV plain)"; \
    } while (0)

// The launcher's TLS settings for one test; environment overrides win over the
// settings, so they are what a test must change.
class TlsEnvironment {
public:
    // A null value removes that override.
    TlsEnvironment(const QString& mode, const QString& caFile) {
        put("VX_SERVER_TLS_MODE", mode);
        put("VX_SERVER_CA_FILE", caFile);
    }
    ~TlsEnvironment() {
        for (const Saved& s : saved_)
            s.was ? ::setenv(s.name, s.value.c_str(), 1) : ::unsetenv(s.name);
    }

private:
    struct Saved {
        const char* name;
        std::string value;
        bool was;
    };
    std::vector<Saved> saved_;

    void put(const char* name, const QString& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? old : "", old != nullptr});
        if (value.isNull()) ::unsetenv(name);
        else ::setenv(name, value.toUtf8().constData(), 1);
    }
};

vx::Error openError(const QString& connectionString) {
    Connection cn;
    cn.setConnectionString(connectionString);
    cn.setMode(adModeShareDenyNone);
    cn.setConnectionTimeout(3);
    try {
        cn.open();
    } catch (const vx::Error& e) {
        return e;
    }
    ADD_FAILURE() << "the connection opened";
    return vx::Error(0, "");
}

// One connection's worth of a database server that answers the TLS request ('S' with
// the given certificate, or 'N') and records what the client sends afterwards.
class FakeServer {
public:
    FakeServer(char answer, const QString& cert, const QString& key) {
        // OpenSSL writes to a socket the client may already have closed.
        ::signal(SIGPIPE, SIG_IGN);
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 1);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([=, this] { serve(answer, cert.toStdString(), key.toStdString()); });
    }
    ~FakeServer() {
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }

    int port() const { return port_; }
    // Waits for the connection to end.
    void finish() {
        if (thread_.joinable()) thread_.join();
    }

    bool sawTlsRequest = false;
    bool handshakeDone = false;
    QByteArray afterRequest;  // everything the client sent after the TLS request, decrypted

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;

    static bool readAll(int fd, char* buffer, size_t n) {
        size_t got = 0;
        while (got < n) {
            const ssize_t r = ::recv(fd, buffer + got, n - got, 0);
            if (r <= 0) return false;
            got += size_t(r);
        }
        return true;
    }

    void serve(char answer, const std::string& cert, const std::string& key) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 15000) != 1) return;
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        timeval timeout{3, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        unsigned char request[8];
        // Length 8, code 1234.5679: the client asks for TLS before anything else.
        if (readAll(fd, reinterpret_cast<char*>(request), 8))
            sawTlsRequest = request[3] == 8 && request[4] == 0x04 && request[5] == 0xd2 &&
                            request[6] == 0x16 && request[7] == 0x2f;
        ::send(fd, &answer, 1, MSG_NOSIGNAL);
        char buffer[4096];
        if (answer == 'N') {
            for (ssize_t r; (r = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) afterRequest.append(buffer, r);
        } else {
            SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
            SSL_CTX_use_certificate_file(ctx, cert.c_str(), SSL_FILETYPE_PEM);
            SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM);
            SSL* ssl = SSL_new(ctx);
            SSL_set_fd(ssl, fd);
            if (SSL_accept(ssl) == 1) {
                // A TLS 1.3 client checks the certificate after the server's last
                // handshake message; what it sends next is the proof.
                for (int r; (r = SSL_read(ssl, buffer, sizeof buffer)) > 0;) {
                    handshakeDone = true;
                    afterRequest.append(buffer, r);
                    if (afterRequest.size() > 8) break;  // the startup message is here
                }
            }
            SSL_free(ssl);
            SSL_CTX_free(ctx);
        }
        ::close(fd);
    }
};

const QString kUser = QStringLiteral("vxt_tls_alumno");
const QString kClaveTls = QStringLiteral("Clave@Secreta77");

}  // namespace

TEST(ServerTls, TheNamedAuthorityConnectsOverTls) {
    VX_REQUIRE_TLS_FILES();
    TlsEnvironment tls(QStringLiteral("verify-full"), tlsFile("ca.crt"));
    vx::test::PgServer server(kClaveTls);
    // The certificate names both; each must pass the host-name check.
    for (const QString host : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
        Connection cn;
        cn.setConnectionString(serverConnectionString(
            host + "," + QString::number(vx::test::PgServer::port()), server.database(), kClaveTls));
        cn.setMode(adModeShareDenyNone);
        cn.setConnectionTimeout(5);
        ASSERT_NO_THROW(cn.open()) << host.toStdString();
        auto rs = cn.execute(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"));
        ASSERT_FALSE(rs.eof());
        EXPECT_TRUE(rs.field(0).toBool()) << host.toStdString();
    }
}

TEST(ServerTls, AServerCertifiedByAnotherAuthorityIsUnreachable) {
    VX_REQUIRE_TLS_FILES();
    vx::test::PgServer server(kClaveTls);
    struct Case {
        const char* what;
        QString caFile;
        const char* reason;  // in the error text, which the error log keeps
    } cases[] = {
        {"another authority", tlsFile("other-ca.crt"), "certificate verify failed"},
        {"the system's authorities", QString(), "certificate verify failed"},
        {"a missing authority file", tlsFile("no-such-ca.crt"), "no-such-ca.crt"},
    };
    for (const Case& c : cases) {
        TlsEnvironment tls(QStringLiteral("verify-full"), c.caFile);
        const vx::Error e = openError(server.connectionString());
        EXPECT_EQ(e.errorClass(), ErrorClass::Unreachable) << c.what;
        EXPECT_TRUE(e.text().contains(QLatin1String(c.reason))) << c.what << ": " << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QLatin1String("verify-full"))) << c.what;
    }
}

TEST(ServerTls, NothingButTheTlsRequestReachesAnUnverifiedServer) {
    VX_REQUIRE_TLS_FILES();
    TlsEnvironment tls(QStringLiteral("verify-full"), tlsFile("ca.crt"));
    struct Case {
        const char* what;
        char answer;
        const char* cert;
        bool verified;
    } cases[] = {
        {"the right server (control)", 'S', "server", true},
        {"a certificate of another authority", 'S', "other", false},
        {"the right authority for another host", 'S', "wrong-host", false},
        {"no TLS at all", 'N', nullptr, false},
    };
    for (const Case& c : cases) {
        const QString cert = c.cert ? tlsFile(c.cert) + ".crt" : QString();
        const QString key = c.cert ? tlsFile(c.cert) + ".key" : QString();
        FakeServer fake(c.answer, cert, key);
        const vx::Error e = openError(serverConnectionString(
            "127.0.0.1," + QString::number(fake.port()), kUser, kClaveTls));
        fake.finish();
        EXPECT_TRUE(fake.sawTlsRequest) << c.what;
        EXPECT_EQ(e.errorClass(), ErrorClass::Unreachable) << c.what;
        EXPECT_FALSE(fake.afterRequest.contains(kClaveTls.toUtf8())) << c.what;
        if (c.verified) {
            // The fake would have seen the user: the check above can fail.
            EXPECT_TRUE(fake.afterRequest.contains(kUser.toUtf8())) << c.what;
        } else {
            EXPECT_FALSE(fake.handshakeDone) << c.what;
            EXPECT_TRUE(fake.afterRequest.isEmpty()) << c.what << ": " << fake.afterRequest.toHex().constData();
        }
    }
}

// A failover pair: each host proves its own name before anything but the TLS request
// reaches it, and only a server that accepts writes is kept.
TEST(ServerTls, AFailoverPairUsesAVerifiedWritableServer) {
    VX_REQUIRE_TLS_FILES();
    TlsEnvironment tls(QStringLiteral("verify-full"), tlsFile("ca.crt"));
    vx::test::PgServer server(kClaveTls);
    const QString down = "127.0.0.1," + QString::number(vx::test::PgServer::closedPort());
    auto servedPort = [&](const QString& connectionString) {
        Connection cn;
        cn.setConnectionString(connectionString);
        cn.setMode(adModeShareDenyNone);
        cn.setConnectionTimeout(3);
        cn.open();
        return cn.execute(QStringLiteral("SELECT inet_server_port()")).field(0).toInt();
    };

    // The data source is down: the partner takes the login, checked for its own name.
    const QString port = QString::number(vx::test::PgServer::port());
    EXPECT_EQ(servedPort(serverConnectionString(down, server.database(), kClaveTls, "localhost," + port)),
              vx::test::PgServer::port());

    // A host that cannot prove it is that host ends the attempt unheard: libpq tries no
    // further host after a failed verification, and the login is not sent anywhere.
    {
        FakeServer fake('S', tlsFile("wrong-host.crt"), tlsFile("wrong-host.key"));
        const vx::Error e = openError(serverConnectionString("127.0.0.1," + QString::number(fake.port()),
                                                             server.database(), kClaveTls, server.dataSource()));
        fake.finish();
        EXPECT_EQ(e.errorClass(), ErrorClass::Unreachable);
        EXPECT_TRUE(e.text().contains(QLatin1String("verify-full"))) << e.text().toStdString();
        EXPECT_TRUE(fake.sawTlsRequest);
        EXPECT_FALSE(fake.handshakeDone);
        EXPECT_TRUE(fake.afterRequest.isEmpty());
    }
    // The same for the partner, when the data source is down.
    {
        FakeServer fake('S', tlsFile("other.crt"), tlsFile("other.key"));
        const vx::Error e = openError(
            serverConnectionString(down, kUser, kClaveTls, "127.0.0.1," + QString::number(fake.port())));
        fake.finish();
        EXPECT_EQ(e.errorClass(), ErrorClass::Unreachable);
        EXPECT_TRUE(e.text().contains(QLatin1String("verify-full"))) << e.text().toStdString();
        EXPECT_TRUE(fake.afterRequest.isEmpty());
    }

    // A server that accepts no writes (a standby) is no member of the pair to use; a single
    // server is taken as it is.
    server.adminExecute("ALTER ROLE " + server.database() + " SET default_transaction_read_only = on");
    const vx::Error e = openError(
        serverConnectionString("127.0.0.1," + port, server.database(), kClaveTls, "localhost," + port));
    EXPECT_EQ(e.errorClass(), ErrorClass::Unreachable) << e.text().toStdString();
    EXPECT_TRUE(e.text().contains(QLatin1String("read-only"))) << e.text().toStdString();
    EXPECT_EQ(servedPort(server.connectionString()), vx::test::PgServer::port());
}

TEST(ServerTls, SettingsThatCannotBeHonouredStopTheLauncher) {
    QTemporaryDir dir;
    const QString shipped = QStringLiteral(VX_SOURCE_DIR "/share/launcher.ini");
    struct Case {
        const char* mode;
        const char* ca;
        const char* problem;  // "" when the file is accepted
    } cases[] = {
        {"verify-full", "", ""},
        {"verify-full", "/etc/veltrano/ca.crt", ""},
        {"disable", "", ""},
        {"VERIFY-FULL", "", ""},
        {"prefer", "", "server/tls_mode vale 'prefer'"},
        {"disable", "/etc/veltrano/ca.crt", "server/ca_file nombra una autoridad"},
    };
    for (const Case& c : cases) {
        QFile in(shipped);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray ini;
        for (const QByteArray& line : in.readAll().split('\n')) {
            if (line.startsWith("tls_mode=") || line.startsWith("ca_file=")) continue;
            ini += line + "\n";
            if (line == "[server]") ini += QByteArray("tls_mode=") + c.mode + "\nca_file=" + c.ca + "\n";
        }
        const QString path = dir.filePath("launcher.ini");
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(ini);
        out.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // The file alone decides: the cluster's overrides are put aside.
        TlsEnvironment none{QString(), QString()};
        const QString problem = vx::Settings::fileProblem(path);
        if (*c.problem)
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem))) << c.mode << " " << c.ca << ": " << problem.toStdString();
        else
            EXPECT_EQ(problem, QString()) << c.mode << " " << c.ca;
    }
}
