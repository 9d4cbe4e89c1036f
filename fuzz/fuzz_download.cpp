// The downloader reads status lines and headers from whatever answers on the network.
// A loopback server gives the fuzz input as the answer (it also stands as the proxy, so
// redirections to any host come back to it and nothing leaves the machine); the object
// path and a second address are fuzzed too.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QByteArray>
#include <QTemporaryDir>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "FuzzInput.h"
#include "content/jrDownload.h"

namespace {

class Server {
public:
    Server() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
            ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            abort();
        port_ = ntohs(a.sin_port);
        std::thread([this] { serve(); }).detach();  // lives as long as the process
    }

    int port() const { return port_; }

    void answerWith(const QByteArray& a) {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = a;
    }

private:
    void serve() {
        for (;;) {
            const int c = ::accept(listener_, nullptr, nullptr);
            if (c < 0) continue;
            timeval tv{2, 0};
            ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            QByteArray request;
            char buf[4096];
            while (!request.contains("\r\n\r\n") && request.size() < 65536) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, n);
            }
            QByteArray a;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                a = answer_;
            }
            for (qsizetype sent = 0; sent < a.size();) {
                const ssize_t n = ::send(c, a.constData() + sent, size_t(a.size() - sent), MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += n;
            }
            ::shutdown(c, SHUT_RDWR);
            ::close(c);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    QByteArray answer_;
};

// The largest length any header of the answer announces; in memory the downloader
// reserves the announced length at once, which would make the run about allocation.
qint64 announcedLength(const QByteArray& answer) {
    qint64 largest = 0;
    for (const QByteArray& line : answer.toLower().split('\n')) {
        if (!line.trimmed().startsWith("content-length")) continue;
        const QByteArray v = line.mid(line.indexOf(':') + 1).trimmed();
        largest = qMax(largest, v.size() > 12 ? qint64(1) << 40 : v.toLongLong());
    }
    return largest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Server server;
    static QTemporaryDir dir;
    if (!dir.isValid()) abort();

    const QList<QByteArray> f = vx::fuzz::fields(data, size, 3);
    const QString path = QString::fromUtf8(f[0]);
    const QByteArray& answer = f[1];

    vx::jrDownload address;
    address.setURL(QString::fromUtf8(f[2]));
    const qint32 port = address.Puerto();
    if (port != 0 && port != 80 && port != 443) abort();

    server.answerWith(answer);
    vx::jrDownload d;
    d.setUsarProxy(QStringLiteral("127.0.0.1:%1").arg(server.port()));
    d.setQContentType(true);
    d.setQExpires(true);
    d.setQLastModified(true);
    d.setQVersion(true);
    d.setQRawHeaders(true);
    d.setQRawHeadersCrLf(true);
    d.setQForwarded(true);
    d.setQServer(true);
    d.setBytesBloqueDescarga(1 + int(size % 97));
    const bool inMemory = announcedLength(answer) <= (1 << 20);
    if (!inMemory) d.setFichero(dir.filePath(QStringLiteral("descarga.bin")));
    d.setURL(QStringLiteral("http://fuzz.invalid/") + path);
    d.Descargar(size % 5 == 0 ? 0 : 1);

    if (!d.HuboError() && !d.StatusCode().startsWith(u'2')) abort();
    // Without a transfer coding the body arrives as sent.
    if (!d.HuboError() && inMemory && !answer.toLower().contains("transfer-encoding") &&
        !answer.contains(d.ContenidoDescargado()))
        abort();
    return 0;
}
