#pragma once
// Temporary files that a launcher killed mid-way leaves behind: a download's "VXL*.tmp"
// (up to the size of the update engine), a USB import's hidden copy of the whole
// database, a copy or a whole-file write's ".vxtmp-" file. They are removed at the next
// start, and only those: names of this program's own patterns, directly in the folders
// it writes to, and untouched for longer than the grace period.
//
// Why the grace period rather than a lock: the database folder may be a share that
// several workstations use, where locks are not reliable, and two users may start the
// launcher on one PC. A temporary file in use changes all the time (a transfer that
// stops for a minute is given up, a copy writes block after block), and the time of its
// last change (ctime) cannot be set back, unlike the modification time a copy takes
// from its source; a file untouched for ten minutes belongs to no running launcher.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vx {

inline constexpr int kMinutosDeGraciaDeTemporales = 10;

// True for a name of one of this program's temporary files.
bool EsTemporalDelLanzador(const QString& nombre);

// Removes, directly in each folder, the temporary files of this program last changed
// before ahora less the grace period; returns how many went. Failures are ignored: a
// file of another user may stay.
int BorraTemporalesHuerfanos(const QStringList& carpetas, const QDateTime& ahora = QDateTime::currentDateTime());

// The folders the program writes to: the program, machine and user folders, "Base de datos", the
// registry store's folder and, once known (Local mode), the platform database's
// folder and its advertising folder.
QStringList CarpetasConTemporales(const QString& rutaBD);

}  // namespace vx
