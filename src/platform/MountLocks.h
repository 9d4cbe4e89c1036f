#pragma once
// Whether the byte-range locks that keep a shared database file consistent reach the
// server, where the other workstations' locks meet them.
#include <QByteArray>
#include <QString>

#include "platform/Drives.h"

namespace vx {

// Empty when they do (a mount of this machine's own disks, or a network mount that
// forwards its locks); otherwise why they stay on this machine, for the error log.
QString locksStayHere(const MountEntry& m);

// The same for the mount holding path (links already resolved) in a mountinfo table.
QString locksStayHere(const QByteArray& mountInfo, const QString& resolvedPath);

}  // namespace vx
