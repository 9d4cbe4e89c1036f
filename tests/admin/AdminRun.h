/*
 * Test helpers. runAdmin starts the vx-admin executable named by the VX_ADMIN_EXE macro, writes
 * optional standard input, then collects the exit code and both output streams. modeOf and
 * writeText check and prepare files.
 */
#pragma once
// Runs the built vx-admin and keeps what it said; small file helpers of the tests.
#include <sys/stat.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vx::test {

struct AdminRun {
    int exitCode = -1;  // -1: crashed or hung
    QString out, err;
};

inline AdminRun runAdmin(const QStringList& args, const QByteArray& input = {},
                         const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VX_ADMIN_EXE), args);
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    AdminRun r;
    // Waits up to 120000 ms, two minutes; a timeout or crash kills the process and returns
    // exitCode -1 with empty output.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

inline mode_t modeOf(const QString& path) {
    struct stat st {};
    // 01000 lies outside the 0777 mask, so a failed stat can never equal a real permission mode.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 01000;
}

inline bool writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

}  // namespace vx::test
