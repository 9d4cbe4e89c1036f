#pragma once
#include <QString>

namespace vxadmin {

// Writes the installed settings file (the documented values, with overrides
// applied) to path, readable and writable by its owner only.
// overrides: "section/key" -> value.
bool writeSettingsFile(const QString& path, const QList<QPair<QString, QString>>& overrides,
                       QString* error = nullptr);

// The documented values shipped with the program (share/launcher.ini).
QString defaultSettingsText();

}  // namespace vxadmin
