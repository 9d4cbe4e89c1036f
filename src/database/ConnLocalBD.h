#pragma once
#include <QString>

namespace vx {

inline constexpr const char* kArchivoBD = "VXDBMSLocal.vxx";
inline constexpr const char* kArchivoBDCompanero = "VXDBMSLocal.mdb";

// Makes sure cnLocalBD is open; may ask, may end the program.
bool ConnLocalBD();
// Start-up, Local mode: is the platform database location known and reachable?
bool HayConexion();
// True when path lies on a local (fixed or removable) drive of this PC. A network share
// ("\\\\server" or "//server") and a network file system are not local.
bool InstaladoEnDiscoLocal(const QString& path);
// True when the rebuild engine for a damaged database is available on this PC.
bool bTieneAccessInstalado();

// The folder of a platform database path: the path without its "VXDBMSLocal.vxx" part.
QString CarpetaDeLaBD(const QString& rutaBD);

}  // namespace vx

namespace vx::db {
// True when the engine that rebuilds a damaged database can be initialised.
bool rebuildEngineAvailable();
}  // namespace vx::db
