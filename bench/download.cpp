// One large file over loopback through jrDownload, with its 512-byte blocks and a
// progress handler on every block, next to `curl -o /dev/null` fetching the same file
// from the same server in the same run. Goals: jrDownload's throughput at least 0.7x
// curl's (medians of the rounds), and its peak memory flat in the file's size: a
// 200 MiB download into a file uses at most 10 MB more than a 20 MiB one (peak
// resident memory of separate child processes, read with wait4).
//
// The server is cpp-httplib on a thread of this process; it makes its bytes as it sends
// them, so it holds no copy of the file. The downloaded file goes to a memory file
// system when there is one, so that the disk's speed is not what is measured.
//
//   bench_download [--rounds N] [--mib N]
//   bench_download --child URL FILE     (internal: one download, for the memory figure)
#include <httplib.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "content/jrDownload.h"

extern char** environ;

namespace {

constexpr double kMinThroughputRatio = 0.7;
constexpr double kMaxExtraPeakMb = 10.0;
constexpr qint64 kMiB = 1024 * 1024;

// Serves /N for any byte count N: a repeating pattern made while sending.
class PatternServer {
public:
    PatternServer() {
        for (size_t i = 0; i < sizeof block_; ++i) block_[i] = char((i * 131 + 7) % 251);
        server_.Get(R"(/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            const size_t size = std::stoull(req.matches[1].str());
            res.set_content_provider(size, "application/octet-stream",
                                     [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                         const size_t start = offset % sizeof block_;
                                         const size_t n = std::min(length, sizeof block_ - start);
                                         return sink.write(block_ + start, n);
                                     });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~PatternServer() {
        server_.stop();
        thread_.join();
    }
    QString url(qint64 bytes) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(bytes); }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    char block_[64 * 1024];
};

// One download into file with a progress handler that looks at every event; true when
// it succeeded with the whole body.
bool download(const QString& url, const QString& file, qint64 expected) {
    vx::jrDownload d;
    qint64 events = 0;
    qint32 last = 0;
    d.setProgreso([&](qint32, qint32 recibidos, double, qint32, double, qint32, bool&) {
        ++events;
        last = recibidos;
    });
    d.setFichero(file);
    d.setURL(url);
    d.Descargar(1);
    const bool ok = !d.HuboError() && QFileInfo(file).size() == expected && last == expected;
    if (!ok)
        std::fprintf(stderr, "download failed: %s %s (%lld events)\n", qPrintable(d.StatusCode()),
                     qPrintable(d.StatusText()), static_cast<long long>(events));
    return ok;
}

// Runs program with args and waits; the child's resource use comes back through usage.
std::optional<int> run(const std::vector<std::string>& args, rusage* usage = nullptr) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
    int status = 0;
    rusage own{};
    if (wait4(pid, &status, 0, usage ? usage : &own) != pid || !WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

// Milliseconds of one call of step; negative when it did not succeed.
template <typename Step>
double timed(Step&& step) {
    QElapsedTimer t;
    t.start();
    const bool ok = step();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return ok ? ms : -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Peak resident memory in MB of a child that downloads bytes into a file in folder.
std::optional<double> childPeakMb(const PatternServer& server, qint64 bytes, const QString& folder) {
    const std::string self = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    const std::string file = QFile::encodeName(folder + QStringLiteral("/hijo.bin")).toStdString();
    rusage usage{};
    const auto rc = run({self, "--child", server.url(bytes).toStdString(), file}, &usage);
    QFile::remove(QString::fromStdString(file));
    if (!rc || *rc != 0) return std::nullopt;
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

QString scratchFolder() {
    const QString shm = QStringLiteral("/dev/shm");
    return QFileInfo(shm).isDir() && QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--child")) {
        const qint64 expected = args[2].mid(args[2].lastIndexOf('/') + 1).toLongLong();
        return download(args[2], args[3], expected) ? 0 : 1;
    }
    int rounds = 3;
    qint64 mib = 200;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rounds") && i + 1 < args.size()) rounds = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--mib") && i + 1 < args.size()) mib = std::max(1, args[++i].toInt());
    }
    for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) qunsetenv(v);

    PatternServer server;
    QTemporaryDir dir(scratchFolder() + QStringLiteral("/vx-bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "no scratch folder\n");
        return 1;
    }
    const qint64 bytes = mib * kMiB;
    const QString url = server.url(bytes);
    const QString file = dir.filePath(QStringLiteral("descarga.bin"));

    // Untimed first passes: connections, libraries and the page cache warmed for both.
    if (!download(url, file, bytes) || run({"/usr/bin/curl", "-sf", "-o", "/dev/null", url.toStdString()}) != 0) {
        std::fprintf(stderr, "the first downloads failed (curl at /usr/bin/curl?)\n");
        return 1;
    }
    std::vector<double> curlMs, ownMs;
    for (int r = 0; r < rounds; ++r) {
        QFile::remove(file);
        const double c = timed([&] {
            return run({"/usr/bin/curl", "-sf", "-o", "/dev/null", url.toStdString()}) == std::optional<int>(0);
        });
        const double o = timed([&] { return download(url, file, bytes); });
        if (c < 0 || o < 0) {
            std::fprintf(stderr, "round %d failed: %s\n", r + 1, c < 0 ? "curl" : "jrDownload");
            return 1;
        }
        curlMs.push_back(c);
        ownMs.push_back(o);
    }
    QFile::remove(file);

    const auto small = childPeakMb(server, 20 * kMiB, dir.path());
    const auto large = childPeakMb(server, 200 * kMiB, dir.path());
    if (!small || !large) {
        std::fprintf(stderr, "a child download failed\n");
        return 1;
    }

    const double mb = double(bytes) / 1e6;
    const double curlRate = mb / (median(curlMs) / 1000), ownRate = mb / (median(ownMs) / 1000);
    const double ratio = ownRate / curlRate;
    const double extra = *large - *small;
    std::printf("rounds: %d of %lld MiB (medians), destination folder %s\n", rounds, static_cast<long long>(mib),
                qPrintable(scratchFolder()));
    std::printf("curl -o /dev/null: %.1f ms, %.1f MB/s\n", median(curlMs), curlRate);
    std::printf("jrDownload, 512-byte blocks and events, into a file: %.1f ms, %.1f MB/s, x%.2f of curl (goal x%.2f)\n",
                median(ownMs), ownRate, ratio, kMinThroughputRatio);
    std::printf("peak memory: 20 MiB download %.1f MB, 200 MiB download %.1f MB, %+.1f MB (goal at most %.1f)\n",
                *small, *large, extra, kMaxExtraPeakMb);
    const bool met = ratio >= kMinThroughputRatio && extra <= kMaxExtraPeakMb;
    if (!met) std::printf("goal missed\n");
    return met ? 0 : 1;
}
