#include "MaintenanceStandIn.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace vxadmin {

bool writeFolderSecurityStandIn(const QString& applicationFolder, bool writesMarker, QString* error) {
    const QString folder = applicationFolder + QStringLiteral("/Utilerías");
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("cannot create ") + folder;
        return false;
    }
    // The parameters arrive as one argument: "action" "folder" "marker".
    QByteArray script =
        "#!/bin/sh\n"
        "# Stand-in for the platform's folder-security utility.\n"
        "here=$(dirname \"$0\")\n"
        "printf '%s\\n' \"$1\" >> \"$here/SecurityFolder.log\"\n";
    if (writesMarker)
        script +=
            "marker=$(printf '%s' \"$1\" | sed -n 's/^\"[^\"]*\" \"[^\"]*\" \"\\(.*\\)\"$/\\1/p')\n"
            "[ -n \"$marker\" ] && : > \"$marker\"\n";
    script += "exit 0\n";
    QSaveFile out(folder + QStringLiteral("/SecurityFolder.exe"));
    if (!out.open(QIODevice::WriteOnly) || out.write(script) != script.size() || !out.commit()) {
        if (error) *error = out.errorString();
        return false;
    }
    QFile::setPermissions(folder + QStringLiteral("/SecurityFolder.exe"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return true;
}

}  // namespace vxadmin
