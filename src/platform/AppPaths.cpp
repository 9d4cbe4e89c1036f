/*
 * Works out three folders: where the program lives, where this machine's state lives and where the
 * current user's state lives. applicationFolder tries four sources in order: a folder set through
 * setApplicationFolder, VX_APP_DIR, the running executable's folder, then the current folder. A
 * layout file in the program folder switches to the installed arrangement. Its "equipo" value
 * names the machine folder, and user state moves to "veltrano" under the user's data location. The
 * layout file is read again on every call, so a new program folder takes effect at once.
 */
#include "platform/AppPaths.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace vx {
namespace {
// Holds the folder set through setApplicationFolder; while it is empty, applicationFolder falls
// through to the environment and the executable.
QString& overrideFolder() {
    static QString folder;
    return folder;
}

// Strips every trailing slash or backslash but keeps a lone root: "/opt/vx//" becomes "/opt/vx",
// and "/" stays "/".
QString withoutTrailingSeparator(QString path) {
    while (path.size() > 1 && (path.endsWith('/') || path.endsWith('\\'))) path.chop(1);
    return path;
}

QString layoutFileOf(const QString& programFolder) {
    return programFolder + QLatin1Char('/') + QLatin1String(kLayoutFile);
}

// Read on every call: it is a few bytes, and tests swap program folders freely.
bool installedLayout(const QString& programFolder, QString* machineFolder) {
    const QString file = layoutFileOf(programFolder);
    if (!QFileInfo(file).isFile()) return false;
    const QSettings layout(file, QSettings::IniFormat);
    // A missing or blank value keeps machine state in the program folder. A relative value is
    // taken from the program folder: "../estado" under "/opt/vx/bin" gives "/opt/vx/estado".
    const QString named = layout.value(QStringLiteral("equipo")).toString().trimmed();
    if (machineFolder)
        *machineFolder = named.isEmpty()
                             ? programFolder
                             : withoutTrailingSeparator(QDir::cleanPath(QDir(programFolder).absoluteFilePath(named)));
    return true;
}
}  // namespace

QString applicationFolder() {
    if (!overrideFolder().isEmpty()) return overrideFolder();
    const QString env = qEnvironmentVariable("VX_APP_DIR");
    if (!env.isEmpty()) return withoutTrailingSeparator(QDir::cleanPath(env));
    // applicationDirPath needs a QCoreApplication, so code running before one exists gets the
    // current folder instead.
    if (QCoreApplication::instance()) return withoutTrailingSeparator(QCoreApplication::applicationDirPath());
    return withoutTrailingSeparator(QDir::currentPath());
}

void setApplicationFolder(const QString& folder) {
    // An empty folder clears the override, so VX_APP_DIR and the executable's folder apply again.
    overrideFolder() = folder.isEmpty() ? QString() : withoutTrailingSeparator(QDir::cleanPath(folder));
}

QString machineDataFolderOf(const QString& programFolder) {
    const QString program = withoutTrailingSeparator(QDir::cleanPath(programFolder));
    QString machine;
    // machine is only filled in, and only used, when the layout file exists.
    return installedLayout(program, &machine) ? machine : program;
}

QString machineDataFolder() { return machineDataFolderOf(applicationFolder()); }

QString userDataFolder() {
    const QString program = applicationFolder();
    if (!installedLayout(program, nullptr)) return program;
    // An empty writable location falls back to ~/.local/share.
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
    const QString folder = withoutTrailingSeparator(QDir::cleanPath(data)) + QStringLiteral("/veltrano");
    // Owner only: the working folders may hold the user's exercises.
    if (!QFileInfo(folder).isDir() && QDir().mkpath(data)) ::mkdir(QFile::encodeName(folder).constData(), 0700);
    // The path is returned whether or not the folder could be created.
    return folder;
}

}  // namespace vx
