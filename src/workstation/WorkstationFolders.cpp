/*
 * Resolves the component and font folders from the installation's settings, falling back to
 * per-user locations under the home folder and the generic data location.
 */
#include "workstation/WorkstationFolders.h"

#include <QDir>
#include <QStandardPaths>

#include "platform/AppPaths.h"
#include "platform/Settings.h"

namespace vx {
namespace {

// A relative setting is taken below the folder of the settings file.
QString configured(const char* key) {
    const QString v = Settings::instance().value(key, QString()).trimmed();
    if (v.isEmpty()) return QString();
    // A relative value such as "comp" becomes the machine data folder plus "/comp"; an absolute
    // value is kept as it is.
    return QDir::cleanPath(QDir(machineDataFolder()).absoluteFilePath(v));
}

}  // namespace

QString componentFolder() {
    const QString v = configured(setting::ComponentFolder);
    return v.isEmpty() ? QDir::cleanPath(QDir::homePath() + "/.local/lib/veltrano") : v;
}

QString fontFolder() {
    const QString v = configured(setting::FontFolder);
    if (!v.isEmpty()) return v;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Empty when Qt reports no writable data location.
    return data.isEmpty() ? QString() : QDir::cleanPath(data + "/fonts");
}

}  // namespace vx
