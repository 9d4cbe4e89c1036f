#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "platform/AtomicWrite.h"

static void initAdminResources() { Q_INIT_RESOURCE(vx_admin); }

namespace vxadmin {

namespace {

void fail(QString* error, const QString& text) {
    if (error) *error = text;
}

}  // namespace

QString defaultSettingsText() {
    initAdminResources();
    QFile f(":/vx-admin/launcher.ini");
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

bool writeSettingsFile(const QString& path, const QList<QPair<QString, QString>>& overrides, QString* error) {
    const QByteArray documented = defaultSettingsText().toUtf8();
    if (documented.isEmpty()) {
        fail(error, QStringLiteral("faltan los ajustes documentados en este programa"));
        return false;
    }

    // The secrets are merged in a private folder, and the result reaches path in one
    // rename, owner-only from its first byte: no moment with a readable or half file.
    QByteArray content = documented;
    if (!overrides.isEmpty()) {
        QTemporaryDir work;
        if (!work.isValid()) {
            fail(error, work.errorString());
            return false;
        }
        const QString scratch = work.filePath(QStringLiteral("launcher.ini"));
        if (const vx::atomic::Result written = vx::atomic::writeFile(scratch, documented, 0600); !written.ok()) {
            fail(error, written.text);
            return false;
        }
        {
            QSettings ini(scratch, QSettings::IniFormat);
            for (const auto& [key, value] : overrides) ini.setValue(key, value);
            ini.sync();
            if (ini.status() != QSettings::NoError) {
                fail(error, QStringLiteral("no se pueden combinar los ajustes"));
                return false;
            }
        }
        // The merge is read back before it is used: a scratch folder on a full disk
        // must not turn into a settings file without its values.
        {
            const QSettings check(scratch, QSettings::IniFormat);
            for (const auto& [key, value] : overrides)
                if (check.value(key).toString() != value) {
                    fail(error, QStringLiteral("no se pueden combinar los ajustes"));
                    return false;
                }
        }
        QFile merged(scratch);
        if (!merged.open(QIODevice::ReadOnly)) {
            fail(error, merged.errorString());
            return false;
        }
        content = merged.readAll();
    }

    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        fail(error, QStringLiteral("no se puede crear la carpeta de ") + path);
        return false;
    }
    if (const vx::atomic::Result written = vx::atomic::writeFile(path, content, 0600); !written.ok()) {
        fail(error, written.text);
        return false;
    }
    return true;
}

}  // namespace vxadmin
