#include "workstation/zedoInstallFont.h"

#include <QFileInfo>
#include <QStandardPaths>

#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "workstation/WorkstationFolders.h"

namespace vx {
namespace {

// fontconfig needs no font resource file, no change of directory and no broadcast:
// refreshing the folder's cache makes the font visible to programs started from now
// on. Without fc-cache fontconfig still finds the font at its next scan.
void refreshFontCache(const QString& folder) {
    const QString fcCache = QStandardPaths::findExecutable(QStringLiteral("fc-cache"));
    IShell* shell = services().shell.get();
    if (fcCache.isEmpty() || !shell) return;
    shell->execute(fcCache, folder, QString());
}

// One plain name: no folder part, and no wildcard that the file functions would expand.
bool isFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String("..") && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?'));
}

}  // namespace

zedoInstallFont::zedoInstallFont() {
    try {
        DirectorioFuentesSistema_ = fontFolder();
    } catch (const Error&) {
        // stays empty: Instalar then has nowhere to install to
    }
}

void zedoInstallFont::setArchivoTTF(const QString& value) { archivoTTF_ = value.trimmed(); }

void zedoInstallFont::setPathTTF(const QString& value) {
    PathTTF_ = value.trimmed();
    if (!PathTTF_.isEmpty() && !PathTTF_.endsWith(QLatin1Char('/'))) PathTTF_ += QLatin1Char('/');
}

void zedoInstallFont::Instalar() {
    if (archivoTTF_.isEmpty() || PathTTF_.isEmpty() || DirectorioFuentesSistema_.isEmpty()) return;
    if (!isFileName(archivoTTF_)) return;
    const QString source = PathTTF_ + archivoTTF_;
    if (!QFileInfo(source).isFile()) return;
    try {
        const QString target = DirectorioFuentesSistema_ + "/" + archivoTTF_;
        if (!files::exists(target)) {
            files::createFolder(DirectorioFuentesSistema_);
            try {
                files::copyFile(source, target, false);
            } catch (const Error& e) {
                if (e.number() != err::FileAlreadyExists) throw;  // installed meanwhile: fine
            }
        }
        refreshFontCache(DirectorioFuentesSistema_);
    } catch (const Error&) {
        // a font that cannot be installed is not reported
    }
}

void zedoInstallFont::Desinstalar() {
    if (!isFileName(archivoTTF_) || DirectorioFuentesSistema_.isEmpty()) return;
    const QString installed = DirectorioFuentesSistema_ + "/" + archivoTTF_;
    if (!files::exists(installed)) return;
    try {
        files::deleteFile(installed, true);
    } catch (const Error&) {
        return;
    }
    refreshFontCache(DirectorioFuentesSistema_);
}

}  // namespace vx
