/*
 * Builds a shell script that appends its parameter text to SecurityFolder.log in its own folder
 * and, optionally, creates the marker file named in that text. It then writes the script
 * atomically as an executable under the application folder's Utilerías subfolder, returning false
 * with a message when either step fails.
 */
#include "MaintenanceStandIn.h"

#include <QDir>
#include <QFile>
#include "platform/AtomicWrite.h"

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
    // The sed expression yields the text inside the third pair of double quotes only when the
    // whole argument is exactly three quoted fields; otherwise marker stays empty and no file is
    // created.
    if (writesMarker)
        script +=
            "marker=$(printf '%s' \"$1\" | sed -n 's/^\"[^\"]*\" \"[^\"]*\" \"\\(.*\\)\"$/\\1/p')\n"
            "[ -n \"$marker\" ] && : > \"$marker\"\n";
    script += "exit 0\n";
    const vx::atomic::Result written = vx::atomic::writeFile(folder + QStringLiteral("/SecurityFolder.exe"), script, 0755);
    if (!written.ok()) {
        if (error) *error = written.text;
        return false;
    }
    return true;
}

}  // namespace vxadmin
