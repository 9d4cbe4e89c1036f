#pragma once
#include <QString>

namespace vxadmin {

// Writes an executable stand-in for the platform's folder-security utility at
// <applicationFolder>/Utilerías/SecurityFolder.exe. It appends its parameter text to
// "SecurityFolder.log" beside itself and, when writesMarker is true, creates the
// marker file named by the third quoted argument, as the real utility does when it
// has finished. Used by tests and by support to run a repair or an upgrade on a PC
// without the utility.
bool writeFolderSecurityStandIn(const QString& applicationFolder, bool writesMarker = true, QString* error = nullptr);

}  // namespace vxadmin
