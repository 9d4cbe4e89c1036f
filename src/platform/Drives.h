#pragma once
// Drives as the mount table sees them: a mount point stands in for a drive letter.
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/Services.h"

namespace vx {

// One line of /proc/<pid>/mountinfo.
struct MountEntry {
    QString deviceId;    // "major:minor"
    QString root;        // folder of the file system mounted here ("/" for all of it)
    QString mountPoint;  // escapes decoded
    QString fsType;
    QString source;      // "/dev/sdb1", "//server/share", "server:/export" …
    QStringList options;       // of this mount point ("rw", "relatime" …)
    QStringList superOptions;  // of the file system ("nobrl", "local_lock=all" …)
};

QList<MountEntry> parseMountInfo(const QByteArray& text);

// The mount holding a path whose links are already resolved: the longest mount point
// that contains it; of stacked mounts on one point the last one. Null when none.
const MountEntry* mountHolding(const QList<MountEntry>& all, const QString& resolvedPath);
// path made absolute with its links resolved as far as it exists.
QString resolvedPath(const QString& path);

// nfs, cifs, sshfs … or a source naming a remote host.
bool isNetworkMount(const MountEntry& m);
// A block device, or one of the local file systems without one (zfs, overlay, tmpfs …).
bool isLocalMount(const MountEntry& m);

class LinuxDrives : public IDrives {
public:
    struct Paths {
        QString mountInfo = QStringLiteral("/proc/self/mountinfo");
        QString sysRoot = QStringLiteral("/sys");
        QString byLabel = QStringLiteral("/dev/disk/by-label");
    };

    LinuxDrives();
    explicit LinuxDrives(Paths paths);

    // Local and network mounts, one per device, in mount order. Removable means a
    // removable disk that is not an optical drive.
    QList<DriveInfo> drives() const override;
    DriveInfo driveOf(const QString& path) const override;
    bool isLocalPath(const QString& path) const override;

private:
    QList<MountEntry> mounts() const;
    DriveInfo describe(const MountEntry& m) const;
    QString diskOf(const QString& device) const;
    QString labelOf(const QString& device) const;

    Paths paths_;
};

}  // namespace vx
