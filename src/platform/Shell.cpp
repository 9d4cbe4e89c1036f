#include "platform/Shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "platform/Files.h"

namespace vx {

bool LinuxShell::execute(const QString& program, const QString& parameters, const QString& workingFolder) {
    QString path = program.contains('/') ? files::resolve(program) : QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return false;
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(native.constData(), X_OK) != 0)
        return false;

    QString folder;
    if (!workingFolder.isEmpty()) {
        folder = files::resolve(workingFolder);
        if (!files::folderExists(folder)) return false;
    }

    QProcess process;
    process.setProgram(path);
    process.setArguments(parameters.isEmpty() ? QStringList() : QStringList{parameters});
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    // startDetached forks twice and starts a new session, so the launcher may end at
    // once without taking the program with it; it reports a failed exec as false.
    return process.startDetached();
}

bool LinuxShell::executeOpenFile(int fd, const QString& program, const QString& parameters) {
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Everything the children use is ready before the fork: after it only
    // async-signal-safe calls.
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
    QByteArray name = QFile::encodeName(program);
    QByteArray argument = parameters.toUtf8();
    char* argv[] = {name.data(), parameters.isEmpty() ? nullptr : argument.data(), nullptr};
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        // Own session, and a second fork, so the program outlives the launcher unwaited.
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0) ::_exit(grandchild < 0 ? 127 : 0);
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0) ::fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
        const int input = ::open("/dev/null", O_RDONLY);
        if (input >= 0) ::dup2(input, STDIN_FILENO);
        ::execve(path.constData(), argv, environ);
        const int error = errno;
        [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The write end closes at a successful exec: nothing to read means it started.
    int error = 0;
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

}  // namespace vx
