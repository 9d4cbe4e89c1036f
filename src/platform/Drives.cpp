/*
 * Reads the kernel's mount table and describes each mount as a drive. parseMountInfo turns
 * mountinfo text into MountEntry records; isNetworkMount and isLocalMount classify them by file
 * system type and source. LinuxDrives reads the table again on every call. For block devices it
 * looks in sysfs for the disk, whether it is removable or optical, and the label link; statvfs
 * supplies the sizes. Path queries resolve links first, then pick the deepest mount point holding
 * the path. Paths lets the three system locations be pointed elsewhere.
 */
#include "platform/Drives.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "platform/Files.h"
#include "platform/PathWithin.h"

namespace vx {
namespace {

// mountinfo writes space, tab, newline and backslash as \ooo.
QString decodeOctal(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Needs three characters after the backslash: "a\040b" becomes "a b". A backslash not
        // followed by three octal digits is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int v = digits.toInt(&ok, 8);
            if (ok && digits.size() == 3) {
                out += char(v);
                // Skips the three digits; the loop's own increment then moves past the last one.
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QString::fromUtf8(out);
}

// udev writes unsafe characters of labels as \xHH.
QString decodeHex(const QString& name) {
    // Works on the name's encoded bytes, so an escaped multibyte label such as "\xc3\xa9" rebuilds
    // one UTF-8 character. Two hex digits must follow "\x".
    const QByteArray in = QFile::encodeName(name);
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
            bool ok = false;
            const int v = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out += char(v);
                i += 3;
                continue;
            }
        }
        out += in[i];
    }
    return QString::fromUtf8(out);
}

QString readTrimmed(const QString& path) {
    QFile f(path);
    // An unreadable file gives an empty text, which matches none of the values compared against
    // it.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).trimmed();
}

// The device file behind a source, symbolic links followed (/dev/mapper/x -> dm-0).
QString deviceName(const QString& source) {
    const QFileInfo info(source);
    // A source that does not exist as a path is kept as written; either way only its last
    // component is returned.
    const QString real = info.exists() ? info.canonicalFilePath() : source;
    return real.mid(real.lastIndexOf('/') + 1);
}

bool isBlockSource(const MountEntry& m) { return files::isWithin(m.source, QStringLiteral("/dev")); }

}  // namespace

QList<MountEntry> parseMountInfo(const QByteArray& text) {
    QList<MountEntry> out;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        // The fields after the sixth vary in number, so the "-" separator is searched for from
        // there. The type and source always follow it. Lines that are too short or lack a source
        // after "-" are skipped, and this drops the empty text after the final newline.
        const qsizetype dash = f.indexOf("-", 6);
        if (f.size() < 7 || dash < 0 || dash + 2 >= f.size()) continue;
        MountEntry m;
        m.deviceId = QString::fromLatin1(f[2]);
        m.root = decodeOctal(f[3]);
        m.mountPoint = decodeOctal(f[4]);
        m.fsType = QString::fromUtf8(f[dash + 1]);
        m.source = decodeOctal(f[dash + 2]);
        m.options = decodeOctal(f[5]).split(',', Qt::SkipEmptyParts);
        // Super options are the only field allowed to be missing.
        if (dash + 3 < f.size()) m.superOptions = decodeOctal(f[dash + 3]).split(',', Qt::SkipEmptyParts);
        out << m;
    }
    return out;
}

bool isNetworkMount(const MountEntry& m) {
    static const QSet<QString> types = {
        "nfs",   "nfs4",      "cifs",   "smb3",       "smbfs",     "ncpfs",        "9p",
        "afs",   "ceph",      "glusterfs", "lustre",  "sshfs",     "fuse.sshfs",   "fuse.rclone",
        "fuse.s3fs", "fuse.gcsfuse", "davfs", "fuse.davfs2", "fuse.glusterfs", "fuse.cephfs",
    };
    if (types.contains(m.fsType)) return true;
    // "//server/share" and "server:/export" name a remote host whatever the type.
    if (m.source.startsWith(QLatin1String("//"))) return true;
    // "server:/export" is remote only when the colon is not first and the source is not an
    // absolute path.
    const qsizetype colon = m.source.indexOf(QLatin1String(":/"));
    return colon > 0 && !m.source.startsWith('/');
}

bool isLocalMount(const MountEntry& m) {
    // These types count as local although their source is not under /dev.
    static const QSet<QString> diskless = {"zfs", "overlay", "tmpfs", "ramfs", "bcachefs"};
    if (isNetworkMount(m)) return false;
    return isBlockSource(m) || diskless.contains(m.fsType);
}

LinuxDrives::LinuxDrives() : LinuxDrives(Paths{}) {}

LinuxDrives::LinuxDrives(Paths paths) : paths_(std::move(paths)) {}

QList<MountEntry> LinuxDrives::mounts() const {
    QFile f(paths_.mountInfo);
    // An unreadable table gives no mounts: drives() is empty and driveOf reports not ready.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return parseMountInfo(f.readAll());
}

QString LinuxDrives::diskOf(const QString& device) const {
    if (device.isEmpty()) return {};
    const QString block = paths_.sysRoot + QStringLiteral("/block");
    // The device is itself a whole disk.
    if (QFileInfo(block + '/' + device).isDir()) return device;
    // A partition is a folder of its disk: /sys/block/sdb/sdb1.
    for (const QString& disk : QDir(block).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFileInfo(block + '/' + disk + '/' + device).isDir()) return disk;
    // No disk found: describe then treats the drive as not removable.
    return {};
}

QString LinuxDrives::labelOf(const QString& device) const {
    QDir dir(paths_.byLabel);
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QByteArray link = QFile::encodeName(dir.filePath(entry));
        char target[4096];
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n <= 0) continue;
        const QString t = QFile::decodeName(QByteArray(target, n));
        // Each by-label entry is a link such as "../../sdb1". Its last component is compared with
        // the device name, and the entry's name, with its escapes undone, is the label.
        if (t.mid(t.lastIndexOf('/') + 1) == device) return decodeHex(entry);
    }
    return {};
}

DriveInfo LinuxDrives::describe(const MountEntry& m) const {
    DriveInfo d;
    d.root = m.mountPoint;
    d.network = isNetworkMount(m);
    // Only local block-backed mounts get disk, removable and label details; other mounts keep the
    // defaults.
    if (isBlockSource(m) && !d.network) {
        const QString device = deviceName(m.source);
        const QString disk = diskOf(device);
        const QString diskFolder = paths_.sysRoot + QStringLiteral("/block/") + disk;
        const bool optical = disk.startsWith(QLatin1String("sr")) || m.fsType == QLatin1String("iso9660") ||
                             m.fsType == QLatin1String("udf") ||
                             readTrimmed(diskFolder + QStringLiteral("/device/type")) == QLatin1String("5");
        // Removable needs a known disk that is not optical and whose sysfs "removable" file reads
        // "1".
        d.removable = !disk.isEmpty() && !optical && readTrimmed(diskFolder + QStringLiteral("/removable")) == "1";
        d.label = labelOf(device);
    }
    struct statvfs st;
    // When statvfs fails the drive is not ready and its sizes keep their defaults.
    d.ready = ::statvfs(QFile::encodeName(m.mountPoint).constData(), &st) == 0;
    if (d.ready) {
        d.totalBytes = qint64(st.f_blocks) * qint64(st.f_frsize);
        // f_bavail leaves out blocks reserved for the superuser, so this is the space an ordinary
        // process can use; both counts are in f_frsize units.
        d.freeBytes = qint64(st.f_bavail) * qint64(st.f_frsize);
    }
    return d;
}

QList<DriveInfo> LinuxDrives::drives() const {
    QList<DriveInfo> out;
    QSet<QString> seen;
    for (const MountEntry& m : mounts()) {
        // Mounts that are neither disks nor network shares (proc, tmpfs, overlay …) are not listed
        // as drives.
        const bool disk = isBlockSource(m) && m.fsType != QLatin1String("squashfs");  // squashfs: package images
        if (!disk && !isNetworkMount(m)) continue;
        // Only the first mount of each device is kept.
        if (seen.contains(m.deviceId)) continue;  // bind mounts repeat a device
        seen.insert(m.deviceId);
        out << describe(m);
    }
    return out;
}

namespace {
// Symbolic links followed as far as the path exists; a part still to be created
// lies where its nearest existing folder lies.
QString realPath(const QString& absolute) {
    QString existing = QDir::cleanPath(absolute);
    QString rest;
    // "/home/u/nuevo/a.txt", with nuevo missing, leaves existing "/home/u" and rest
    // "/nuevo/a.txt". Only the existing part is canonicalised, and rest is appended back.
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        const qsizetype slash = existing.lastIndexOf('/');
        rest.prepend(existing.mid(slash));
        existing = slash > 0 ? existing.left(slash) : QStringLiteral("/");
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    // A canonical path that cannot be found leaves the cleaned existing part as it is.
    return QDir::cleanPath((canonical.isEmpty() ? existing : canonical) + rest);
}

const MountEntry* holder(const QList<MountEntry>& all, const QString& path) {
    // An empty path belongs to no mount: driveOf is not ready and isLocalPath is false.
    if (path.isEmpty()) return nullptr;
    return mountHolding(all, resolvedPath(path));
}
}  // namespace

QString resolvedPath(const QString& path) { return realPath(QFileInfo(files::resolve(path)).absoluteFilePath()); }

const MountEntry* mountHolding(const QList<MountEntry>& all, const QString& resolvedPath) {
    const MountEntry* best = nullptr;
    for (const MountEntry& m : all)
        if (files::isWithin(resolvedPath, m.mountPoint) && (!best || m.mountPoint.size() >= best->mountPoint.size()))
            best = &m;
    return best;
}

DriveInfo LinuxDrives::driveOf(const QString& path) const {
    const QList<MountEntry> all = mounts();
    if (const MountEntry* m = holder(all, path)) return describe(*m);
    DriveInfo none;
    // Set explicitly, so a path outside every mount never reads as ready.
    none.ready = false;
    return none;
}

bool LinuxDrives::isLocalPath(const QString& path) const {
    const QList<MountEntry> all = mounts();
    const MountEntry* m = holder(all, path);
    return m && isLocalMount(*m);
}

}  // namespace vx
