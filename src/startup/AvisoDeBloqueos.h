#pragma once
#include <QString>

namespace vx {

// Records a warning in the error log when the folder of the platform database is mounted
// so that its file locks stay on this machine (two workstations could then write the file
// at once). Reads the mount table on a worker of the global thread pool and returns at once.
void AvisaSiLosBloqueosNoLleganAlServidor(const QString& rutaBD,
                                          const QString& tablaDeMontajes = QStringLiteral("/proc/self/mountinfo"));

}  // namespace vx
