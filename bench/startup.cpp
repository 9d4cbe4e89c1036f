// Start-up of the launcher on a demo Local installation: time from process start to
// the first paint of its window on screen, and its peak resident memory, next to a
// minimal Qt window measured in the same run (alternating, several rounds, medians).
// Goal: at most 1.5x the minimal window's time (the splash timers excluded) and at most
// 40 MB more peak memory.
// Runs on the display or platform the environment gives (scripts/bench.sh: Xvfb).
//
//   bench_startup [--rounds N]
#include <signal.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double kTimeLimit = 1.5;
// The window shows its splash on a timer started when it has loaded (tmrVisible, 100 ms).
// That wait is the design's, like the 2-second splash itself, and is not counted; a
// late tick (the start-up still busy when it is due) counts in full.
constexpr double kSplashDelayMs = 100;
constexpr double kMemoryLimitMb = 40.0;
// After the first paint the launcher finishes its splash (2 s) and shows the login
// panel; peak memory is read once that is done.
constexpr int kSettleMs = 3000;
constexpr int kFirstPaintTimeoutMs = 30000;

long long monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

struct Sample {
    double firstPaintMs = 0;
    double peakRssMb = 0;
};

// VmHWM of a live process, in MB; negative when unreadable.
double peakRssMb(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

void stop(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        usleep(20000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Starts program in folder with the marker switched on, waits for its first-paint
// line on stderr, lets it settle and reads its peak memory.
std::optional<Sample> measure(const QString& program, const QString& folder, const QString& home) {
    int err[2];
    if (pipe(err) != 0) return std::nullopt;
    const QByteArray exe = QFile::encodeName(program), dir = QFile::encodeName(folder),
                     homeVar = "HOME=" + QFile::encodeName(home);
    const long long start = monotonicNs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(err[1], STDERR_FILENO);
        close(err[0]);
        close(err[1]);
        if (chdir(dir.constData()) != 0) _exit(126);
        putenv(const_cast<char*>("VX_BENCH_MARK_FIRST_PAINT=1"));
        putenv(const_cast<char*>(homeVar.constData()));
        execl(exe.constData(), exe.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(err[1]);
    if (pid < 0) {
        close(err[0]);
        return std::nullopt;
    }
    std::string seen;
    long long painted = -1;
    const long long deadline = start + kFirstPaintTimeoutMs * 1000000LL;
    while (painted < 0 && monotonicNs() < deadline) {
        pollfd p{err[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(err[0], buf, sizeof buf);
        if (n <= 0) break;  // the program ended
        seen.append(buf, size_t(n));
        const size_t at = seen.find("vx-first-paint ");
        const size_t mark = seen.find("monotonic_ns=", at == std::string::npos ? seen.size() : at);
        if (mark != std::string::npos && seen.find('\n', mark) != std::string::npos)
            painted = std::stoll(seen.substr(mark + 13));
    }
    std::optional<Sample> result;
    if (painted >= 0) {
        usleep(kSettleMs * 1000);
        result = Sample{double(painted - start) / 1e6, peakRssMb(pid)};
    } else {
        std::fprintf(stderr, "%s: no first paint; its output:\n%s\n", qPrintable(program), seen.c_str());
    }
    stop(pid);
    close(err[0]);
    return result;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rounds = 7;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
        if (args[i] == QLatin1String("--rounds") && i + 1 < args.size()) rounds = std::max(1, args[++i].toInt());

    QTemporaryDir work;
    const QString demo = work.filePath(QStringLiteral("demo")), home = work.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    QProcess admin;
    admin.setProcessChannelMode(QProcess::MergedChannels);
    admin.start(QStringLiteral(VX_ADMIN_EXE),
                {"demo", "--dir", demo, "--force", "--launcher", QStringLiteral(VX_LAUNCHER_EXE)});
    if (!admin.waitForFinished(120000) || admin.exitStatus() != QProcess::NormalExit || admin.exitCode() != 0) {
        std::fprintf(stderr, "the demo installation failed:\n%s\n", admin.readAll().constData());
        return 1;
    }
    const QString launcher = demo + QStringLiteral("/ORVXLogIn");
    const QString minimal = QStringLiteral(VX_MINIMAL_WINDOW_EXE);
    std::printf("platform: %s\n", qEnvironmentVariableIsSet("QT_QPA_PLATFORM")
                                      ? qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM"))
                                      : qPrintable("xcb on DISPLAY=" + qEnvironmentVariable("DISPLAY")));

    // A first run of each warms the file cache; it does not count.
    if (!measure(minimal, work.path(), home) || !measure(launcher, demo, home)) return 1;
    std::vector<double> minimalMs, launcherMs, minimalMb, launcherMb;
    for (int r = 0; r < rounds; ++r) {
        const auto m = measure(minimal, work.path(), home);
        const auto l = measure(launcher, demo, home);
        if (!m || !l) return 1;
        minimalMs.push_back(m->firstPaintMs);
        minimalMb.push_back(m->peakRssMb);
        launcherMs.push_back(l->firstPaintMs);
        launcherMb.push_back(l->peakRssMb);
        std::printf("round %d: minimal window %.1f ms %.1f MB, launcher %.1f ms %.1f MB\n", r + 1, m->firstPaintMs,
                    m->peakRssMb, l->firstPaintMs, l->peakRssMb);
    }
    const double launcherPaint = median(launcherMs), own = launcherPaint - kSplashDelayMs;
    const double ratio = own / median(minimalMs);
    const double extraMb = median(launcherMb) - median(minimalMb);
    std::printf("first paint (median of %d): minimal window %.1f ms, launcher %.1f ms\n", rounds, median(minimalMs),
                launcherPaint);
    std::printf("launcher without its %.0f ms splash delay: %.1f ms, x%.2f (limit x%.2f)\n", kSplashDelayMs, own, ratio,
                kTimeLimit);
    std::printf("peak RSS (median): minimal window %.1f MB, launcher %.1f MB, +%.1f MB (limit +%.0f MB)\n",
                median(minimalMb), median(launcherMb), extraMb, kMemoryLimitMb);
    return ratio <= kTimeLimit && extraMb <= kMemoryLimitMb ? 0 : 1;
}
