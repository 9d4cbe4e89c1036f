#include "SettingsFile.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryFile>
#include <QDir>
#include <QFileInfo>

static void initAdminResources() { Q_INIT_RESOURCE(vx_admin); }

namespace vxadmin {

QString defaultSettingsText() {
    initAdminResources();
    QFile f(":/vx-admin/launcher.ini");
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

bool writeSettingsFile(const QString& path, const QList<QPair<QString, QString>>& overrides, QString* error) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error) *error = out.errorString();
        return false;
    }
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(defaultSettingsText().toUtf8());
    out.close();
    if (!overrides.isEmpty()) {
        QSettings ini(path, QSettings::IniFormat);
        for (const auto& [key, value] : overrides) ini.setValue(key, value);
        ini.sync();
        if (ini.status() != QSettings::NoError) {
            if (error) *error = "cannot write " + path;
            return false;
        }
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

}  // namespace vxadmin
