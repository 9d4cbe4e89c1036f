/*
 * Maps POSIX error numbers to the platform's Error, looks up names ignoring letter case and
 * Unicode composition, creates chains of folders and copies a file without replacing an existing
 * target. findPath resolves a relative path one part at a time through findEntry. ensureFolder
 * recurses up to the root before creating each level. copyNewFile writes into a hidden temporary
 * file beside the target, flushes it, and only then renames it into place. Every failure these
 * functions throw passes through fileError.
 */
#include "workstation/WorkstationFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace {

// NFC followed by case folding, so "É" as one code point and "E" plus a combining accent compare
// equal, in either letter case.
QString folded(const QString& s) { return s.normalized(QString::NormalizationForm_C).toCaseFolded(); }

// Owns a descriptor and closes it on scope exit, so every throw in copyNewFile releases the files;
// release() hands ownership back when the caller must check close() itself.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

// Loops because write may accept fewer bytes than asked. EINTR is retried, and a return of zero or
// less counts as failure, so the loop cannot spin on a writer that takes nothing.
bool writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

}  // namespace

// isFile only matters for ENOENT: a missing file gets FileNotFound, otherwise it falls through to
// the path-not-found error shared with ENOTDIR. Any other errno ends in the generic access error.
Error fileError(int e, const QString& path, bool isFile) {
    switch (e) {
        case EACCES:
        case EPERM:
        case EROFS: return Error(err::PermissionDenied, "Permiso denegado: " + path, ErrorClass::ReadOnlyFolder);
        case ENOENT:
            if (isFile) return Error(err::FileNotFound, "No se ha encontrado el archivo: " + path, ErrorClass::FileNotFound);
            [[fallthrough]];
        case ENOTDIR:
            return Error(err::PathNotFound, "No se ha encontrado la ruta de acceso: " + path, ErrorClass::InvalidPath);
        case EEXIST: return Error(err::FileAlreadyExists, "El archivo ya existe: " + path);
        case ENOSPC:
        case EDQUOT: return Error(err::DiskFull, "Disco lleno: " + path);
        default:
            return Error(err::PathFileAccess, "Error de acceso a la ruta o el archivo: " + path, ErrorClass::InvalidPath);
    }
}

QString findEntry(const QString& folder, const QString& name) {
    // An empty name or one with a slash is refused, so only a single path component is ever looked
    // up.
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) return QString();
    const QDir dir(folder);
    // The exact spelling is tried first, which avoids listing the folder in the common case.
    if (QFileInfo::exists(dir.filePath(name))) return dir.filePath(name);
    const QString wanted = folded(name);
    // Hidden and system entries are included so dot-files match too; the listing is sorted by
    // name, so if two entries fold to the same string the first in name order wins.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::Name);
    for (const QString& e : entries)
        if (folded(e) == wanted) return dir.filePath(e);
    return QString();
}

QString findPath(const QString& base, const QString& relative) {
    QString path = base;
    // Empty parts are skipped, so "a//b/" resolves like "a/b", and an empty relative returns base
    // unchanged.
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path = findEntry(path, part);
        if (path.isEmpty()) return QString();
    }
    return path;
}

void ensureFolder(const QString& folder) {
    // Made absolute and cleaned so the recursion ends at the root, whose parent equals itself.
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(path).isDir()) return;
    const QString parent = QFileInfo(path).absolutePath();
    // Parents are created first, so mkdir below only ever creates the deepest missing level.
    if (parent != path) ensureFolder(parent);
    if (::mkdir(QFile::encodeName(path).constData(), 0755) == 0) return;
    const int e = errno;
    // EEXIST with a directory means the folder appeared between the isDir check and mkdir; that
    // counts as success.
    if (e == EEXIST && QFileInfo(path).isDir()) return;
    throw fileError(e == EEXIST ? ENOTDIR : e, path);  // a file stands where the folder should be
}

void copyNewFile(const QString& source, const QString& target) {
    // The source is opened first so that fstat can supply its execute bits for the copy's mode.
    Fd in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) throw fileError(errno, source, true);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) throw fileError(errno, source, true);

    const QFileInfo t(target);
    // mkostemp replaces the six X's. For target /f/Arial.ttf the temporary is
    // /f/.Arial.ttf.XXXXXX: hidden, and in the same folder so the final rename stays on one file
    // system.
    QByteArray temp = QFile::encodeName(t.absolutePath() + "/." + t.fileName() + ".XXXXXX");
    Fd out(::mkostemp(temp.data(), O_CLOEXEC));
    if (out.get() < 0) throw fileError(errno, target);

    // Removes the partial temporary before building the error; out's destructor still closes the
    // descriptor.
    auto fail = [&](int e) {
        ::unlink(temp.constData());
        return fileError(e, target);
    };
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const Error e = fileError(errno, source, true);
            ::unlink(temp.constData());
            throw e;
        }
        if (n == 0) break;
        // errno can be zero when write returned 0, so EIO is reported then.
        if (!writeAll(out.get(), buffer, n)) throw fail(errno ? errno : EIO);
    }
    // Mode is 0644 plus the source's execute bits: a 0755 source gives 0755, a 0600 source gives
    // 0644. fsync runs before the rename so the data reach the disk before the name appears.
    if (::fchmod(out.get(), 0644 | (st.st_mode & 0111)) != 0 || ::fsync(out.get()) != 0) throw fail(errno);
    // close is checked after release, so a delayed write error is still reported and the
    // destructor does not close the descriptor a second time.
    if (::close(out.release()) != 0) throw fail(errno);

    const QByteArray dest = QFile::encodeName(target);
    // RENAME_NOREPLACE has the kernel refuse an existing target in the same step as the rename.
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, dest.constData(), RENAME_NOREPLACE) == 0) return;
    int e = errno;
    if (e == EINVAL || e == ENOSYS) {  // the file system cannot refuse a replacement itself
        // Without that flag support, an existing target is checked for first and treated like
        // EEXIST.
        if (QFileInfo::exists(target)) {
            e = EEXIST;
        } else if (::rename(temp.constData(), dest.constData()) == 0) {
            return;
        } else {
            e = errno;
        }
    }
    ::unlink(temp.constData());
    // Another launcher installed the same file meanwhile: it is there, complete.
    if (e == EEXIST) return;
    throw fileError(e, target);
}

}  // namespace vx
