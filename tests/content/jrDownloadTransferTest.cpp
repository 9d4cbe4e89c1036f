// Where the body goes and what each outcome leaves behind: the destination file is
// replaced only by a complete body, and every failure keeps the old one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "HttpTestServers.h"
#include "content/jrDownload.h"
#include "FakeServices.h"
#include "platform/ProgramEnd.h"
#include "platform/Settings.h"

using vx::jrDownload;
using vxtest::HttpServer;
using vxtest::RawServer;

namespace {

// Checks where `jrDownload` puts the body, and what each outcome leaves on disk and in its
// results. A download to a file must write into a temporary file beside the destination. Only a
// complete body replaces the destination; an HTTP error, a broken or oversized body, a
// cancellation, a program end or an unwritable destination leaves the old content and no temporary
// files. `SetUp` sets up routes for a binary body, an empty body, a redirect and a slow body, and
// seeds the destination with known old content. `expectOldFileKept` checks both of those promises.
// Further tests cover headers-only requests, bodies in memory, optional header values and the
// limits on deadline and size.
std::string binaryBody(size_t n) {
    std::string s(n, '\0');
    // 131 is odd, so it shares no factor with 256. Over any 256 bytes every byte value appears
    // once, NULs included.
    for (size_t i = 0; i < n; ++i) s[i] = char((i * 131 + 7) % 256);
    return s;
}

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    // A missing file reads as `<missing>`, so it never compares equal to an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void putFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class DownloadTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        vx::resetServices();
        for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) qunsetenv(v);
        auto& r = server.routes();
        r.Get("/motor.exe", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(binaryBody(5000), "application/octet-stream");
        });
        r.Get("/vacio", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("", "application/octet-stream");
        });
        r.Get("/viejo", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/motor.exe");
        });
        r.Get("/lento", [](const httplib::Request&, httplib::Response& res) {
            // 200 chunks of 512 bytes, with 5 ms between chunks, take about a second. That is long
            // enough to cancel or end the program during the transfer.
            res.set_content_provider(512 * 200, "application/octet-stream",
                                     [](size_t, size_t, httplib::DataSink& sink) {
                                         std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                         const std::string chunk(512, 'x');
                                         return sink.write(chunk.data(), chunk.size());
                                     });
        });
        server.start();
        fichero = dir.filePath("Motor de actualizacion.exe");
        // Known old content, so each failure test can check that the destination was left alone.
        putFile(fichero, "motor anterior");
    }
    void TearDown() override { vx::resetServices(); }

    QString url(const char* path) const { return QString("http://127.0.0.1") + path; }

    void download(jrDownload& d, const QString& u, const QString& destino, int port = 0) {
        // A port of 0 means the fixture's own server.
        d.setPuerto(port ? port : server.port());
        d.setFichero(destino);
        d.setURL(u);
        d.Descargar(1);
    }

    void expectOldFileKept() {
        EXPECT_EQ(contentsOf(fichero), "motor anterior");
        EXPECT_TRUE(vxtest::leftoverTempFiles(dir.path()).isEmpty())
            << vxtest::leftoverTempFiles(dir.path()).join(',').toStdString();
    }

    HttpServer server;
    QTemporaryDir dir;
    QString fichero;
};

TEST_F(DownloadTransfer, CompleteBodyReplacesTheFile) {
    jrDownload d;
    // Spaces around the destination path are trimmed before the file is written.
    download(d, url("/motor.exe"), "  " + fichero + " ");
    ASSERT_FALSE(d.HuboError()) << d.StatusCode().toStdString();
    EXPECT_EQ(d.StatusCode(), "200");
    EXPECT_EQ(d.StatusText(), "OK");
    EXPECT_EQ(d.QContentLengthStr(), "5000");
    EXPECT_EQ(contentsOf(fichero), QByteArray::fromStdString(binaryBody(5000)));
    // When the body goes to a file, nothing is kept in memory.
    EXPECT_TRUE(d.ContenidoDescargado().isEmpty());
    EXPECT_TRUE(vxtest::leftoverTempFiles(dir.path()).isEmpty());
}

TEST_F(DownloadTransfer, RedirectionIsFollowed) {
    jrDownload d;
    download(d, url("/viejo"), fichero);
    ASSERT_FALSE(d.HuboError()) << d.StatusCode().toStdString();
    EXPECT_EQ(d.StatusCode(), "200");
    EXPECT_EQ(contentsOf(fichero).size(), 5000);
}

TEST_F(DownloadTransfer, EmptyBodyLeavesAnEmptyFile) {
    jrDownload d;
    download(d, url("/vacio"), fichero);
    ASSERT_FALSE(d.HuboError()) << d.StatusCode().toStdString();
    EXPECT_TRUE(QFileInfo::exists(fichero));
    EXPECT_EQ(contentsOf(fichero), "");
}

TEST_F(DownloadTransfer, FileWithoutFolderIsWrittenInTheCurrentFolder) {
    const QString before = QDir::currentPath();
    // A name with no folder is resolved against the current folder. The current folder is restored
    // before any `ASSERT`, so an early return cannot leave it changed.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    jrDownload d;
    download(d, url("/motor.exe"), "sin carpeta.bin");
    QDir::setCurrent(before);
    ASSERT_FALSE(d.HuboError()) << d.StatusCode().toStdString();
    EXPECT_EQ(contentsOf(dir.filePath("sin carpeta.bin")).size(), 5000);
    EXPECT_TRUE(vxtest::leftoverTempFiles(dir.path()).isEmpty());
}

TEST_F(DownloadTransfer, HttpErrorKeepsTheServersReasonAndTouchesNoFile) {
    RawServer raw([](int fd) {
        RawServer::send(fd, "HTTP/1.1 404 No encontrado\r\nContent-Length: 9\r\n\r\nno existe");
    });
    jrDownload d;
    download(d, url("/motor.exe"), fichero, raw.port());
    EXPECT_TRUE(d.HuboError());
    EXPECT_EQ(d.StatusCode(), "404");
    // The status text is the server's own reason phrase, not a standard one.
    EXPECT_EQ(d.StatusText(), "No encontrado");
    expectOldFileKept();
}

TEST_F(DownloadTransfer, BrokenBodyKeepsTheOldFile) {
    RawServer raw([](int fd) {
        // The header announces 5000 bytes but only 1500 are sent, so the transfer ends as broken,
        // with code 999.
        RawServer::send(fd, "HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + binaryBody(1500));
    });
    jrDownload d;
    download(d, url("/motor.exe"), fichero, raw.port());
    EXPECT_TRUE(d.HuboError());
    EXPECT_EQ(d.StatusCode(), "999");
    EXPECT_EQ(d.StatusText(), "Ha ocurrido un error durante la descarga.");
    expectOldFileKept();
}

TEST_F(DownloadTransfer, CancelledTransferKeepsTheOldFile) {
    jrDownload d;
    int events = 0;
    QStringList tempDuringTransfer;
    QByteArray fileDuringTransfer;
    d.setProgreso([&](qint32, qint32, double, qint32, double, qint32, bool& cancelar) {
        ++events;
        tempDuringTransfer = vxtest::leftoverTempFiles(dir.path());
        fileDuringTransfer = contentsOf(fichero);
        // Cancels on the first event. By then the temporary file must exist and the destination
        // must still hold its old content.
        cancelar = true;
    });
    download(d, url("/lento"), fichero);
    EXPECT_EQ(events, 1);
    // The body goes to a temporary file beside the destination, never into it.
    EXPECT_EQ(tempDuringTransfer.size(), 1);
    EXPECT_EQ(fileDuringTransfer, "motor anterior");
    EXPECT_TRUE(d.HuboError());
    EXPECT_EQ(d.StatusCode(), "998");
    EXPECT_EQ(d.StatusText(), "Descarga cancelada por el usuario.");
    expectOldFileKept();
}

TEST_F(DownloadTransfer, ProgramEndFromTheHandlerPassesAndCleansUp) {
    jrDownload d;
    // `vx::End` throws `vx::ProgramEnd`. The exception must pass through `Descargar` unchanged,
    // and the temporary file must still be removed.
    d.setProgreso([&](qint32, qint32, double, qint32, double, qint32, bool&) { vx::End(3); });
    EXPECT_THROW(download(d, url("/lento"), fichero), vx::ProgramEnd);
    expectOldFileKept();
}

TEST_F(DownloadTransfer, UnwritableDestinationIsReportedNotSucceeded) {
    putFile(dir.filePath("soy un fichero"), "x");
    ASSERT_TRUE(QDir(dir.path()).mkdir("soy una carpeta"));
    const struct {
        const char* why;
        QString destino;
    } cases[] = {
        {"folder is a regular file", dir.filePath("soy un fichero/motor.exe")},
        {"folder does not exist", dir.filePath("no existe/motor.exe")},
        {"destination is a folder", dir.filePath("soy una carpeta")},
    };
    // Each case must fail with 008, leave no temporary file, and leave the fixture's destination
    // alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        jrDownload d;
        download(d, url("/motor.exe"), c.destino);
        EXPECT_TRUE(d.HuboError());
        EXPECT_EQ(d.StatusCode(), "008");
        EXPECT_EQ(d.StatusText(), "No se ha podido crear el fichero de destino.");
        expectOldFileKept();
    }
    // A folder in the way of the destination is not replaced by a file.
    EXPECT_TRUE(QFileInfo(dir.filePath("soy una carpeta")).isDir());
    EXPECT_EQ(contentsOf(dir.filePath("soy un fichero")), "x");
}

TEST_F(DownloadTransfer, HeadersOnlyThenBodyOnTheSameInstance) {
    const QString nuevo = dir.filePath("nuevo.exe");
    jrDownload d;
    d.setPuerto(server.port());
    d.setFichero(nuevo);
    d.setURL(url("/motor.exe"));
    // Argument 0 reads only the headers, yet still with a GET. No file, not even a temporary one,
    // is created.
    d.Descargar(0);
    EXPECT_FALSE(d.HuboError());
    EXPECT_EQ(d.StatusCode(), "200");
    EXPECT_EQ(d.QContentLengthStr(), "5000");
    EXPECT_FALSE(QFileInfo::exists(nuevo));
    EXPECT_TRUE(vxtest::leftoverTempFiles(dir.path()).isEmpty());
    ASSERT_EQ(server.seen().size(), 1u);
    EXPECT_EQ(server.seen().front().method, "GET");

    d.Descargar(1);
    ASSERT_FALSE(d.HuboError());
    EXPECT_EQ(contentsOf(nuevo).size(), 5000);

    // The next call starts from clean results.
    d.setURL(url("/no-existe"));
    d.Descargar(0);
    EXPECT_EQ(d.StatusCode(), "404");
    // The 404 answer leaves no Content-Length from the previous call behind.
    EXPECT_TRUE(d.QContentLengthStr().isEmpty());
    d.setURL(url("/vacio"));
    d.Descargar(0);
    EXPECT_FALSE(d.HuboError());
    // "0" differs from the empty string: it shows that the empty body's length was reported, not
    // skipped.
    EXPECT_EQ(d.QContentLengthStr(), "0");
}

// In memory: a known length is the exact size of the result, an unknown one grows it.
TEST_F(DownloadTransfer, BodyInMemory) {
    const std::string head = "HTTP/1.0 200 OK\r\n";
    const struct {
        const char* why;
        std::string answer;
        QByteArray content;
        const char* code;
        const char* contentLengthStr;
    } cases[] = {
        {"announced length", head + "Content-Length: 5000\r\n\r\n" + binaryBody(5000),
         QByteArray::fromStdString(binaryBody(5000)), "200", "5000"},
        {"no length", head + "\r\n" + binaryBody(1300), QByteArray::fromStdString(binaryBody(1300)),
         "200", ""},
        {"non-numeric length", head + "Content-Length: mucho\r\n\r\n" + binaryBody(700),
         QByteArray::fromStdString(binaryBody(700)), "200", "mucho"},
        {"longer than announced", head + "Content-Length: 10\r\n\r\n0123456789ABCDEF",
         "0123456789", "200", "10"},
        // Nothing is set aside for what a header announces: what arrived, and the error.
        {"shorter than announced", head + "Content-Length: 20\r\n\r\n0123456789",
         "0123456789", "999", "20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        RawServer raw([&](int fd) { RawServer::send(fd, c.answer); });
        jrDownload d;
        download(d, url("/datos"), "", raw.port());
        EXPECT_EQ(d.StatusCode(), c.code);
        // Only the 200 cases count as success.
        EXPECT_EQ(d.HuboError(), QString(c.code) != "200");
        EXPECT_EQ(d.ContenidoDescargado(), c.content);
        EXPECT_EQ(d.QContentLengthStr(), c.contentLengthStr);
    }
}

TEST_F(DownloadTransfer, HeaderValuesAreKeptOnlyWhenAsked) {
    const std::string block =
        "HTTP/1.1 200 Correcto\r\n"
        "Content-Type: application/octet-stream\r\n"
        "Expires: Thu, 01 Jan 2037 00:00:00 GMT\r\n"
        "Last-Modified: Wed, 01 Jan 2020 10:00:00 GMT\r\n"
        "Forwarded: for=10.0.0.1\r\n"
        "Server: Prueba/1.0\r\n"
        "Content-Length: 3\r\n"
        "\r\n";
    RawServer raw([&](int fd) { RawServer::send(fd, block + "abc"); });

    jrDownload all;
    // Turns on every optional header value through member-function pointers.
    for (auto set : {&jrDownload::setQContentType, &jrDownload::setQExpires,
                     &jrDownload::setQLastModified, &jrDownload::setQPragma, &jrDownload::setQVersion,
                     &jrDownload::setQRawHeaders, &jrDownload::setQRawHeadersCrLf,
                     &jrDownload::setQForwarded, &jrDownload::setQServer,
                     &jrDownload::setQRequestMethod})
        (all.*set)(true);
    download(all, url("/x"), "", raw.port());
    ASSERT_FALSE(all.HuboError());
    EXPECT_EQ(all.StatusText(), "Correcto");
    EXPECT_EQ(all.QContentLengthStr(), "3");
    EXPECT_EQ(all.QContentTypeStr(), "application/octet-stream");
    EXPECT_EQ(all.QExpiresStr(), "Thu, 01 Jan 2037 00:00:00 GMT");
    EXPECT_EQ(all.QLastModifiedStr(), "Wed, 01 Jan 2020 10:00:00 GMT");
    EXPECT_EQ(all.QPragmaStr(), "no-cache");
    EXPECT_EQ(all.QVersionStr(), "HTTP/1.1");
    // `QRawHeadersStr` holds only the status line here, while the CRLF form holds the whole header
    // block up to and including the blank line.
    EXPECT_EQ(all.QRawHeadersStr(), "HTTP/1.1 200 Correcto");
    EXPECT_EQ(all.QRawHeadersCrLfStr(), QString::fromStdString(block));
    EXPECT_EQ(all.QForwardedStr(), "for=10.0.0.1");
    EXPECT_EQ(all.QServerStr(), "Prueba/1.0");
    EXPECT_EQ(all.QRequestMethodStr(), "GET");

    jrDownload byDefault;
    download(byDefault, url("/x"), "", raw.port());
    ASSERT_FALSE(byDefault.HuboError());
    EXPECT_EQ(byDefault.QContentLengthStr(), "3");
    // With no flags set, only the content length is reported.
    for (const QString& s : {byDefault.QContentTypeStr(), byDefault.QExpiresStr(),
                             byDefault.QLastModifiedStr(), byDefault.QPragmaStr(),
                             byDefault.QVersionStr(), byDefault.QRawHeadersStr(),
                             byDefault.QRawHeadersCrLfStr(), byDefault.QForwardedStr(),
                             byDefault.QServerStr(), byDefault.QRequestMethodStr()})
        EXPECT_TRUE(s.isEmpty()) << s.toStdString();
}

TEST_F(DownloadTransfer, HeaderTooLongForItsBufferIsLeftEmpty) {
    // A value and its NUL must fit in 1,024 characters.
    const std::string server1024(1024, 's');
    RawServer raw([&](int fd) {
        RawServer::send(fd, "HTTP/1.0 200 OK\r\nServer: " + server1024 +
                                "\r\nContent-Type: " + std::string(1023, 't') +
                                "\r\nContent-Length: 2\r\n\r\nok");
    });
    jrDownload d;
    d.setQServer(true);
    d.setQContentType(true);
    download(d, url("/x"), "", raw.port());
    ASSERT_FALSE(d.HuboError());
    EXPECT_TRUE(d.QServerStr().isEmpty());
    // 1023 characters plus the NUL fill the 1,024 exactly, so this value is kept while the
    // 1,024-character Server value is left empty.
    EXPECT_EQ(d.QContentTypeStr().size(), 1023);
    EXPECT_EQ(d.ContenidoDescargado(), "ok");
}

}  // namespace

namespace {

// Servers that would keep a download going for hours or make a partial body look whole.
class DownloadLimits : public DownloadTransfer {
protected:
    // A member of the fixture, so the deadline it sets applies only to the test that sets it.
    vx::test::TestSettings settings;
};

TEST_F(DownloadLimits, ATricklingServerEndsAtTheOverallDeadline) {
    // An overall deadline of one second for the whole download.
    settings.set(vx::setting::DownloadDeadlineS, "1");
    // Two bytes every 100 ms never trip the stall limit; without a deadline the body
    // would end, cut short, after five seconds and pass as complete.
    RawServer raw([](int fd) {
        RawServer::send(fd, "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n");
        // 50 sends of two bytes, 100 ms apart, would last five seconds. A failed send means the
        // client has gone, so the server stops.
        for (int i = 0; i < 50; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (::send(fd, "ab", 2, MSG_NOSIGNAL) != 2) return;
        }
    });
    jrDownload d;
    download(d, url("/motor.exe"), fichero, raw.port());
    EXPECT_TRUE(d.HuboError());
    EXPECT_EQ(d.StatusCode(), "999");
    EXPECT_EQ(d.StatusText(), "Ha ocurrido un error durante la descarga.");
    expectOldFileKept();
}

// A body longer than the caller allows, announced or not, is refused; in memory the
// buffer grows only with what arrives, whatever the length announced.
TEST_F(DownloadLimits, ABodyBeyondTheCallersLimitIsRefused) {
    const struct {
        const char* why;
        std::string answer;
        bool ok;
    } cases[] = {
        {"announced and sent within the limit", "HTTP/1.0 200 OK\r\nContent-Length: 64\r\n\r\n" + std::string(64, 's'), true},
        {"announced beyond it", "HTTP/1.0 200 OK\r\nContent-Length: 65\r\n\r\n" + std::string(65, 's'), false},
        {"unannounced, longer", "HTTP/1.0 200 OK\r\n\r\n" + std::string(5000, 's'), false},
        {"announced huge, sent short", "HTTP/1.0 200 OK\r\nContent-Length: 2000000000\r\n\r\n" + std::string(10, 's'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Restores the old content before each case, so a case that succeeds does not make the
        // next check fail.
        putFile(fichero, "motor anterior");
        RawServer raw([&](int fd) { RawServer::send(fd, c.answer); });
        jrDownload enFichero;
        // A limit of 64: 64 bytes pass, 65 fail, and both an unannounced 5000 and an announced
        // 2,000,000,000 fail.
        enFichero.setLimiteDeBytes(64);
        download(enFichero, url("/motor.exe.sig"), fichero, raw.port());
        EXPECT_EQ(enFichero.HuboError(), !c.ok);
        if (!c.ok) expectOldFileKept();

        jrDownload enMemoria;
        enMemoria.setLimiteDeBytes(64);
        download(enMemoria, url("/motor.exe.sig"), QString(), raw.port());
        EXPECT_EQ(enMemoria.HuboError(), !c.ok);
        // In memory, no more than the limit is ever kept.
        EXPECT_LE(enMemoria.ContenidoDescargado().size(), 64);
    }
    // Without a limit a short body is still a broken transfer, and nothing was set aside
    // for the length it announced.
    RawServer raw([&](int fd) { RawServer::send(fd, "HTTP/1.0 200 OK\r\nContent-Length: 2000000000\r\n\r\nabc"); });
    jrDownload enMemoria;
    download(enMemoria, url("/x"), QString(), raw.port());
    EXPECT_EQ(enMemoria.StatusCode(), "999");
    // 1 << 20 is 1,048,576 bytes, far below the 2,000,000,000 announced, so the buffer holds what
    // arrived, not what was promised.
    EXPECT_LE(enMemoria.ContenidoDescargado().capacity(), 1 << 20);
}

TEST_F(DownloadLimits, ALengthBeyondTheCountersIsAFailedTransfer) {
    // The largest `qint32` is 2,147,483,647. Each length is beyond it, the first by one, so it
    // cannot be counted and the transfer fails with 999.
    for (const char* length : {"2147483648", "3000000000", "99999999999999999999999"}) {
        SCOPED_TRACE(length);
        RawServer raw([&](int fd) {
            RawServer::send(fd, std::string("HTTP/1.0 200 OK\r\nContent-Length: ") + length + "\r\n\r\n" +
                                    binaryBody(1500));
        });
        jrDownload d;
        download(d, url("/motor.exe"), fichero, raw.port());
        EXPECT_TRUE(d.HuboError());
        EXPECT_EQ(d.StatusCode(), "999");
        // The raw header text is still reported exactly as it was sent.
        EXPECT_EQ(d.QContentLengthStr(), length);
        expectOldFileKept();

        jrDownload enMemoria;
        download(enMemoria, url("/motor.exe"), QString(), raw.port());
        EXPECT_EQ(enMemoria.StatusCode(), "999");
        // In memory, nothing from the 1500 bytes sent is kept.
        EXPECT_TRUE(enMemoria.ContenidoDescargado().isEmpty());
    }
}

}  // namespace
