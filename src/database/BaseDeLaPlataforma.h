#pragma once
// The platform database of a Local installation as files on disk: its names, its folder,
// the drive it lies on and the engine that can rebuild it.
#include <QString>

namespace vx {

inline constexpr const char* kArchivoBD = "VXDBMSLocal.vxx";
inline constexpr const char* kArchivoBDCompanero = "VXDBMSLocal.mdb";

// True when path lies on a local (fixed or removable) drive of this PC. A network share
// ("\\\\server" or "//server") and a network file system are not local.
bool InstaladoEnDiscoLocal(const QString& path);
// True when the rebuild engine for a damaged database is available on this PC.
bool bTieneAccessInstalado();

// The folder of a platform database path: the path without its "VXDBMSLocal.vxx" part.
QString CarpetaDeLaBD(const QString& rutaBD);

// The database file in the program's own folder, and whether it is there with its companion.
QString RutaEnLaCarpetaDelPrograma(const char* archivo);
bool BDEnLaCarpetaDelPrograma();

}  // namespace vx

namespace vx::db {
// True when the engine that rebuilds a damaged database can be initialised.
bool rebuildEngineAvailable();
}  // namespace vx::db
