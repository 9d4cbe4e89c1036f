#pragma once
// The settings an installation is given: the documented values shipped with the
// program (or an existing settings file), plus the operator's overrides. The files
// the installer creates are keyed with these values, and the same values are written
// to the installation's settings file, so the launcher opens what was created.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include "platform/Settings.h"

namespace vxadmin {

class InstallSettings {
public:
    // The documented values (share/launcher.ini as built into vx-admin).
    static InstallSettings defaults();
    // An existing settings file; throws AdminError when it cannot be read.
    static InstallSettings fromFile(const QString& path);

    // "section/key" -> value, replacing the base value.
    void set(const QString& key, const QString& value);
    // "section/key=value"; throws AdminError on another shape.
    void setAssignment(const QString& assignment);

    // Throws AdminError when the key has no value.
    QString value(const char* key) const;
    QString value(const char* key, const QString& fallback) const;

    // The launcher's settings object with these values; the launcher's VX_<KEY> environment
    // overrides apply to it as they would to an installed launcher.
    vx::Settings asLauncherSettings() const;

    // Every value that differs from the documented ones, for writeSettingsFile.
    QList<QPair<QString, QString>> changes() const;

    // Writes the settings file (owner-only) with these values.
    void writeTo(const QString& path) const;

private:
    QHash<QString, QString> values_;
    QString source_;
};

}  // namespace vxadmin
