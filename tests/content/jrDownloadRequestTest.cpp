// What jrDownload puts on the wire: URL analysis, request line and headers, port,
// credentials, proxy lists, TLS, and the codes of the steps before the response.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "HttpTestServers.h"
#include "content/jrDownload.h"

using vx::jrDownload;
using vxtest::HttpServer;

namespace {

// Checks what `jrDownload` sends and how it fails before any response arrives. It covers the
// request target built from each form of URL, the fixed request headers, Basic credentials, the
// default port for each scheme, refused schemes, status codes for failed connections, TLS trust,
// and proxy lists. `SetUp` clears every proxy environment variable so that requests reach the
// local `HttpServer`, which answers "ok" on every path. `seen()` then shows what arrived. `fetch`
// sets the port before the URL, then downloads into memory.
class DownloadRequest : public ::testing::Test {
protected:
    void SetUp() override {
        vx::resetServices();
        for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                              "ALL_PROXY", "no_proxy", "NO_PROXY"})
            qunsetenv(v);
        // The pattern `.*` matches any target, so every URL form gets the same "ok" answer.
        server.routes().Get(".*", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("ok", "text/plain");
        });
        server.start();
    }
    void TearDown() override { vx::resetServices(); }

    // Fetches into memory from the test server.
    void fetch(jrDownload& d, const QString& url) {
        d.setPuerto(server.port());
        d.setURL(url);
        d.Descargar(1);
    }

    HttpServer server;
};

// A URL without a scheme is taken as HTTP. Spaces in the path and query are percent-encoded, while
// an existing `%20` is not encoded a second time.
TEST_F(DownloadRequest, ObjectPathSentForEachUrlForm) {
    const struct {
        const char* url;
        const char* target;
    } cases[] = {
        {"127.0.0.1", "/"},
        {"http://127.0.0.1/", "/"},
        {"127.0.0.1/sin/esquema.txt", "/sin/esquema.txt"},
        {"HTTP://127.0.0.1/a/b.txt?x=1&y=2", "/a/b.txt?x=1&y=2"},
        {"http://127.0.0.1/instaladores1/Sistema/Estacion/Motor de actualizacion.exe",
         "/instaladores1/Sistema/Estacion/Motor%20de%20actualizacion.exe"},
        {"http://127.0.0.1/a b/c?q=d e", "/a%20b/c?q=d%20e"},
        {"http://127.0.0.1/ya%20escapado", "/ya%20escapado"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        jrDownload d;
        fetch(d, QString::fromUtf8(c.url));
        ASSERT_FALSE(d.HuboError()) << d.StatusCode().toStdString();
        EXPECT_EQ(d.ContenidoDescargado(), "ok");
        ASSERT_FALSE(server.seen().empty());
        EXPECT_EQ(server.seen().back().target, c.target);
    }
}

// The request is HTTP/1.0 with no-cache headers. It carries no `Accept` or `Accept-Encoding`
// headers, and no `Authorization` header unless credentials were set.
TEST_F(DownloadRequest, SendsAnUncachedHttp10GetWithItsOwnAgent) {
    jrDownload d;
    fetch(d, "http://127.0.0.1/f");
    ASSERT_EQ(server.seen().size(), 1u);
    const auto r = server.seen().front();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.version, "HTTP/1.0");
    EXPECT_EQ(r.header("User-Agent"), "jrDownload");
    EXPECT_EQ(r.header("Pragma"), "no-cache");
    EXPECT_EQ(r.header("Cache-Control"), "no-cache");
    EXPECT_FALSE(r.has("Accept"));
    EXPECT_FALSE(r.has("Accept-Encoding"));
    EXPECT_FALSE(r.has("Authorization"));
}

// The scheme is matched regardless of case, while the Host header keeps the host exactly as
// written, plus the port.
TEST_F(DownloadRequest, SchemeIsLoweredAndHostKeepsItsCase) {
    jrDownload d;
    fetch(d, "HTTP://LocalHost/x");
    ASSERT_FALSE(d.HuboError()) << d.StatusCode().toStdString();
    EXPECT_EQ(d.Puerto(), server.port());
    EXPECT_EQ(server.seen().back().header("Host"), "LocalHost:" + std::to_string(server.port()));
}

TEST_F(DownloadRequest, CredentialsGoToTheServer) {
    jrDownload d;
    d.setUsuario("ana");
    // The password contains `@` and `:`. Both must survive, because Basic encodes `user:password`
    // in base64 with no escaping.
    d.setPassword("cl@ve:1");
    fetch(d, "http://127.0.0.1/privado");
    ASSERT_FALSE(d.HuboError());
    EXPECT_EQ(server.seen().back().header("Authorization"),
              "Basic " + QByteArray("ana:cl@ve:1").toBase64().toStdString());
}

// A port of 0 means the scheme's default: 80 with no scheme or with http, and 443 with https. An
// unsupported scheme like ftp gets 0. A port set explicitly always wins.
TEST_F(DownloadRequest, PortDefaultsByScheme) {
    const struct {
        const char* url;
        qint32 set;
        qint32 read;
    } cases[] = {
        {"servidor/x", 0, 80},      {"http://servidor", 0, 80}, {"HTTPS://servidor/x", 0, 443},
        {"ftp://servidor/x", 0, 0}, {"http://servidor", 8080, 8080},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        jrDownload d;
        d.setPuerto(c.set);
        d.setURL(c.url);
        EXPECT_EQ(d.Puerto(), c.read);
    }
}

// `setURL` checks the scheme at once and sets error 001. `Descargar` then sends nothing and keeps
// that error.
TEST_F(DownloadRequest, OtherSchemesAreRefusedAtOnceAndNeverSent) {
    jrDownload d;
    d.setPuerto(server.port());
    d.setURL("ftp://127.0.0.1/f");
    EXPECT_TRUE(d.HuboError());
    EXPECT_EQ(d.StatusCode(), "001");
    EXPECT_EQ(d.StatusText(), "URL incorrecta.");

    d.Descargar(1);
    EXPECT_TRUE(d.HuboError());
    EXPECT_EQ(d.StatusCode(), "001");
    EXPECT_EQ(d.StatusText(), "URL incorrecta.");
    EXPECT_TRUE(server.seen().empty());

    // A usable URL afterwards works on the same instance.
    fetch(d, "http://127.0.0.1/f");
    EXPECT_FALSE(d.HuboError());
    EXPECT_EQ(d.StatusCode(), "200");
}

// A port written in the URL is not copied into `Puerto()`, which keeps the default of 80, yet the
// connection reaches the port written in the URL. The request target contains only the path.
TEST_F(DownloadRequest, PortWrittenInTheHostIsLeftToTheConnection) {
    jrDownload d;
    d.setURL(QStringLiteral("http://127.0.0.1:%1/en/el/host").arg(server.port()));
    EXPECT_EQ(d.Puerto(), 80);
    d.Descargar(1);
    ASSERT_FALSE(d.HuboError()) << d.StatusCode().toStdString();
    EXPECT_EQ(server.seen().back().target, "/en/el/host");
}

TEST_F(DownloadRequest, FailuresBeforeAnyResponseHaveTheirCodes) {
    // A bound socket that does not listen refuses connections.
    const int closedSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(closedSocket, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(closedSocket, reinterpret_cast<sockaddr*>(&a), &len);
    const int refusedPort = ntohs(a.sin_port);

    const struct {
        const char* url;
        int port;
        const char* code;
        const char* text;
    } cases[] = {
        {"http://127.0.0.1/f", refusedPort, "005", "Error en InternetSendRequest."},
        {"http:///f", server.port(), "003", "Error en InternetConnect."},
        {"http://ser vidor/f", server.port(), "003", "Error en InternetConnect."},
        {"http://127.0.0.1/f", 70000, "003", "Error en InternetConnect."},
        // TLS spoken to a plain HTTP server.
        {"https://127.0.0.1/f", server.port(), "005", "Error en InternetSendRequest."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        jrDownload d;
        d.setPuerto(c.port);
        d.setURL(c.url);
        d.Descargar(1);
        EXPECT_TRUE(d.HuboError());
        EXPECT_EQ(d.StatusCode(), c.code);
        EXPECT_EQ(d.StatusText(), c.text);
    }
    ::close(closedSocket);
}

TEST_F(DownloadRequest, UntrustedCertificateIsRefused) {
    QTemporaryDir dir;
    const QString cert = dir.filePath("cert.pem"), key = dir.filePath("key.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                              "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                              "-keyout", key, "-out", cert});
    // Without `openssl` the test is skipped rather than failed.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        GTEST_SKIP() << "openssl cannot make a test certificate";

    HttpServer tls(cert.toStdString(), key.toStdString());
    tls.routes().Get(".*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("secreto", "text/plain");
    });
    tls.start();

    jrDownload d;
    d.setPuerto(tls.port());
    d.setURL("https://127.0.0.1/motor.exe");
    d.Descargar(1);
    EXPECT_TRUE(d.HuboError());
    EXPECT_EQ(d.StatusCode(), "005");
    EXPECT_TRUE(d.ContenidoDescargado().isEmpty());
    // The handshake fails, so the server never sees a request and no body is kept.
    EXPECT_TRUE(tls.seen().empty());
}

TEST_F(DownloadRequest, ExplicitProxyListsAreHonoured) {
    HttpServer proxy;
    proxy.routes().Get(".*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("por el proxy", "text/plain");
    });
    proxy.start();
    const QString viaProxy = QStringLiteral("127.0.0.1:%1").arg(proxy.port());

    // Tries a bare `host:port` and a per-scheme list. In the second, the `http=` entry must be
    // chosen over the `https=` one.
    for (const QString& list : {viaProxy, "https=127.0.0.1:1 http=" + viaProxy}) {
        SCOPED_TRACE(list.toStdString());
        jrDownload d;
        d.setUsarProxy(list);
        // The `.invalid` host cannot resolve, so the download only succeeds if it goes through the
        // proxy.
        d.setURL("http://descargas.invalid/instaladores1/motor.exe");
        d.Descargar(1);
        ASSERT_FALSE(d.HuboError()) << d.StatusCode().toStdString();
        EXPECT_EQ(d.ContenidoDescargado(), "por el proxy");
        // Through a proxy, the request target is the absolute URL, not just the path.
        EXPECT_EQ(proxy.seen().back().target, "http://descargas.invalid/instaladores1/motor.exe");
    }

    // Hosts in the bypass list are fetched directly.
    const size_t throughProxy = proxy.seen().size();
    jrDownload d;
    d.setUsarProxy(viaProxy);
    d.setNoUsarProxy("*.invalid;127.0.0.1");
    fetch(d, "http://127.0.0.1/directo");
    ASSERT_FALSE(d.HuboError()) << d.StatusCode().toStdString();
    EXPECT_EQ(d.ContenidoDescargado(), "ok");
    EXPECT_EQ(proxy.seen().size(), throughProxy);
    EXPECT_EQ(server.seen().back().target, "/directo");
}

}  // namespace
