#include "platform/Shell.h"

#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace vx
