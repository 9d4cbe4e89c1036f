/*
 * Implements file and folder operations over POSIX calls, with names matched regardless of letter
 * case and Unicode composition. resolve maps a path to its on-disk spelling before stat, open,
 * unlink or mkdir acts on it. Every failure goes through fail or failErrno, which turn an errno
 * into an err number, a message holding the printable path, and an ErrorClass, then throw Error.
 * copyFile writes through AtomicFile, and copyFolderFiles writes a temporary file that renameat
 * moves into place; both share the copyData read loop. The Fd wrapper closes descriptors on every
 * early throw.
 */
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/AtomicWrite.h"
#include "platform/Error.h"
#include "platform/SafeDir.h"

namespace vx::files {
namespace {

// Every system call in this file receives its path through this Qt file-name encoding.
QByteArray native(const QString& path) { return QFile::encodeName(path); }

// stat follows symbolic links and lstat does not; both report only success and leave errno for the
// caller.
bool statPath(const QString& path, struct stat& st) { return ::stat(native(path).constData(), &st) == 0; }
bool lstatPath(const QString& path, struct stat& st) { return ::lstat(native(path).constData(), &st) == 0; }

bool isFolder(const QString& path) {
    struct stat st;
    return statPath(path, st) && S_ISDIR(st.st_mode);
}

// An empty folder yields the bare name, so relative paths stay relative; join("a/", "b") and
// join("a", "b") both give "a/b".
QString join(const QString& folder, const QString& name) {
    if (folder.isEmpty()) return name;
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QString errorText(int number) {
    switch (number) {
        case err::FileNotFound: return QStringLiteral("No se encontró el archivo");
        case err::DeviceIOError: return QStringLiteral("Error de E/S en el dispositivo");
        case err::FileAlreadyExists: return QStringLiteral("El archivo ya existe");
        case err::DiskFull: return QStringLiteral("Disco lleno");
        case err::PermissionDenied: return QStringLiteral("Permiso denegado");
        case err::PathNotFound: return QStringLiteral("No se encontró la ruta de acceso");
        default: return QStringLiteral("Error de acceso a la ruta o el archivo");
    }
}

// EBUSY and ETXTBSY class as Locked whatever the number, so a busy file reported as permission
// denied is still Locked.
ErrorClass errorClass(int number, int errnum) {
    if (errnum == EBUSY || errnum == ETXTBSY) return ErrorClass::Locked;
    switch (number) {
        case err::FileNotFound: return ErrorClass::FileNotFound;
        case err::PathNotFound: return ErrorClass::InvalidPath;
        case err::DeviceIOError: return ErrorClass::InvalidPath;
        case err::PermissionDenied: return ErrorClass::ReadOnlyFolder;
        default: return ErrorClass::Other;
    }
}

// errnum only chooses the class; the number alone picks the message.
[[noreturn]] void fail(int number, const QString& path, int errnum = 0) {
    // Names come from folders others write: they must not forge lines in the error log.
    throw Error(number, errorText(number) + QStringLiteral(" (") + printable(path) + ')', errorClass(number, errnum));
}

// A missing file is 53 while its folder exists, else 76.
[[noreturn]] void failMissing(const QString& path) {
    // A bare name has an empty folder part, and stat of an empty path fails, so such a name is
    // reported as path not found.
    fail(isFolder(folderOf(path)) ? err::FileNotFound : err::PathNotFound, path, ENOENT);
}

// Every case ends in a noreturn call, so no case falls through into the next.
[[noreturn]] void failErrno(int errnum, const QString& path) {
    switch (errnum) {
        case ENOENT: failMissing(path);
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: fail(err::PathNotFound, path, errnum);
        case EACCES:
        case EPERM:
        case EROFS:
        case EBUSY:
        case ETXTBSY: fail(err::PermissionDenied, path, errnum);
        case EEXIST:
        case ENOTEMPTY: fail(err::FileAlreadyExists, path, errnum);
        case ENOSPC:
        case EDQUOT:
        case EFBIG: fail(err::DiskFull, path, errnum);
        case EIO: fail(err::DeviceIOError, path, errnum);
        default: fail(err::PathFileAccess, path, errnum);
    }
}

// Only the three write bits count: 0444 is read-only and 0644 is not.
bool readOnlyMode(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

bool hasWildcard(const QString& name) { return name.contains('*') || name.contains('?'); }

QRegularExpression wildcard(const QString& pattern) {
    // "*.*" means every file, with or without a dot, as on Windows.
    const QString p = (pattern.isEmpty() || pattern == QLatin1String("*.*")) ? QStringLiteral("*") : pattern;
    // The converted pattern is anchored to the whole name and ignores case, so "*.EXE" matches
    // "a.exe" but not "a.exe.bak".
    return QRegularExpression(QRegularExpression::wildcardToRegularExpression(p),
                              QRegularExpression::CaseInsensitiveOption);
}

// Entries of a folder without "." and ".."; false (with errno) when it cannot be read.
bool readFolder(const QString& folder, QStringList& names, int& errnum) {
    // An empty folder reads the current directory.
    DIR* dir = ::opendir(native(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
    if (!dir) {
        errnum = errno;
        return false;
    }
    while (const dirent* e = ::readdir(dir)) {
        // Names are decoded for matching; removeTree uses readFolderRaw instead so that
        // undecodable bytes are kept.
        const QString name = QFile::decodeName(e->d_name);
        if (name != QLatin1String(".") && name != QLatin1String("..")) names << name;
    }
    ::closedir(dir);
    return true;
}

// Raw entry names of a folder without "." and ".."; false (with errno) when it cannot be read.
bool readFolderRaw(const QByteArray& folder, QList<QByteArray>& names, int& errnum) {
    DIR* dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir) {
        errnum = errno;
        return false;
    }
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names << QByteArray(e->d_name);
    }
    ::closedir(dir);
    return true;
}

// A name as compared when its exact spelling is absent: letter case does not matter,
// nor whether an accent is stored as one character or as a letter plus a combining mark
// (macOS and some archivers write the second form).
QString foldedName(const QString& name) { return name.normalized(QString::NormalizationForm_C).toCaseFolded(); }

// Case-insensitive order first; exact UTF-16 comparison breaks ties ("A" before "a"), so the order
// is fixed, which resolve relies on when several spellings exist.
void sortNames(QStringList& names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

// Errors report the folder as given, not resolved. ENOENT and ENOTDIR on the folder itself are
// always path not found, without failMissing's check of the parent.
QStringList entries(const QString& folder, bool wantFolders, const QString& pattern) {
    const QString real = resolve(folder);
    QStringList names;
    int errnum = 0;
    if (!readFolder(real, names, errnum)) {
        if (errnum == ENOENT || errnum == ENOTDIR) fail(err::PathNotFound, folder, errnum);
        failErrno(errnum, folder);
    }
    const QRegularExpression re = wildcard(pattern);
    QStringList out;
    for (const QString& name : names) {
        struct stat st;
        // An entry that vanished after the read is skipped. stat follows links, so a link to a
        // file lists as a file.
        if (!statPath(join(real, name), st)) continue;
        if (S_ISDIR(st.st_mode) != wantFolders) continue;
        // Devices, FIFOs and sockets never appear among files.
        if (!wantFolders && !S_ISREG(st.st_mode)) continue;
        if (re.match(name).hasMatch()) out << name;
    }
    sortNames(out);
    return out;
}

// Owns one descriptor and closes it on destruction; release hands it over so the caller can check
// close itself.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int release() {
        const int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

// Loops over short writes and retries EINTR; on failure errno is left for writeTo to read.
bool writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Works on the names' bytes: a name that is not valid UTF-8 would not survive a
// round trip through QString.
void removeTree(const QByteArray& path, bool force) {
    // shown is used only in messages; every call works on the raw bytes.
    const QString shown = QFile::decodeName(path);
    struct stat st;
    // lstat, so a symbolic link is unlinked itself and never descended.
    if (::lstat(path.constData(), &st) != 0) failErrno(errno, shown);
    if (!S_ISDIR(st.st_mode)) {
        // Checked here because unlink depends on the folder's permission, not the file's write
        // bits.
        if (!force && S_ISREG(st.st_mode) && readOnlyMode(st.st_mode)) fail(err::PermissionDenied, shown, EACCES);
        if (::unlink(path.constData()) != 0) failErrno(errno, shown);
        return;
    }
    QList<QByteArray> names;
    int errnum = 0;
    if (!readFolderRaw(path, names, errnum)) failErrno(errnum, shown);
    // Depth first; the first failure throws and stops everything, and entries already removed stay
    // removed.
    for (const QByteArray& name : names) removeTree(path.endsWith('/') ? path + name : path + '/' + name, force);
    // Runs only after every child is gone.
    if (::rmdir(path.constData()) != 0) failErrno(errno, shown);
}

// The error a failed call would throw, kept to be reported instead.
Error errorFor(int errnum, const QString& path) {
    // failErrno always throws, so the catch always returns; this turns the throw into a value that
    // callers can pass to skipped.
    try {
        failErrno(errnum, path);
    } catch (const Error& e) {
        return e;
    }
}

// A fresh file for a copy's data beside its final name, created with mode. The name is
// short whatever the final one: a name near the file system's limit still gets one.
int createTemp(int folder, QByteArray& name, mode_t mode) {
    // sizeof counts the terminating NUL, hence the "- 1" below: 62 letters. O_EXCL makes a
    // collision show as EEXIST, which alone triggers another of up to 100 tries. Any other error
    // returns at once with errno set. O_NOFOLLOW refuses a link placed at the name.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ".vxtmp-";
        for (int k = 0; k < 6; ++k) name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
        const int fd = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Reads in to its end and hands each piece to write (0, or the number of its failure). Stops
// once more than maxBytes were read: a file may grow while it is read, the limit holds for
// what is read.
struct Copied {
    // Set from a failed read or from write's return; readFailed tells which side's path to blame.
    int errnum = 0;
    bool readFailed = false;
    bool tooLarge = false;
};
template <typename Write>
Copied copyData(int in, Write write, qint64 maxBytes = std::numeric_limits<qint64>::max()) {
    Copied r;
    qint64 total = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) return r;
        if (n < 0) {
            if (errno == EINTR) continue;
            r.errnum = errno;
            r.readFailed = true;
            return r;
        }
        // Counted before writing, so the piece that crosses the limit is never written: with
        // maxBytes 100, pieces of 64 and 64 give 128, and the second is dropped with tooLarge set.
        total += n;
        if (total > maxBytes) {
            r.tooLarge = true;
            return r;
        }
        // write returns 0 on success or an errno.
        if ((r.errnum = write(buffer, n)) != 0) return r;
    }
}

// Adapts writeAll to copyData's contract: 0, or the errno of the failure.
int writeTo(int fd, const char* data, ssize_t size) { return writeAll(fd, data, size) ? 0 : errno; }

}  // namespace

// "c.txt" gives an empty folder, "/c" gives "/", and "a/b/c" gives "a/b".
QString folderOf(const QString& path) {
    const int slash = path.lastIndexOf('/');
    if (slash < 0) return QString();
    if (slash == 0) return QStringLiteral("/");
    return path.left(slash);
}

// With no slash, lastIndexOf gives -1, so the whole path is the name; a trailing slash gives an
// empty name.
QString nameOf(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }

QString resolve(const QString& path) {
    if (path.isEmpty()) return path;
    struct stat st;
    // The exact spelling exists, even as a dangling link: returned unchanged and uncleaned.
    if (lstatPath(path, st)) return path;

    const bool absolute = path.startsWith('/');
    // cleanPath folds "." and ".." where it can; a leading ".." of a relative path remains, and
    // the check below passes it through untouched.
    const QStringList parts = QDir::cleanPath(path).split('/', Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QString next = join(current, part);
        if (part != QLatin1String(".") && part != QLatin1String("..") && !lstatPath(next, st)) {
            QStringList names;
            int errnum = 0;
            QString found;
            if (readFolder(current, names, errnum)) {
                sortNames(names);  // several spellings: the first in name order wins
                const QString wanted = foldedName(part);
                for (const QString& name : names)
                    if (name.compare(part, Qt::CaseInsensitive) == 0 || foldedName(name) == wanted) {
                        found = name;
                        break;
                    }
            }
            if (found.isEmpty()) {
                // Nothing to match from here on: keep the rest as given.
                QString rest = parts.mid(i).join('/');
                if (path.endsWith('/')) rest += '/';
                return join(current, rest);
            }
            next = join(current, found);
        }
        current = next;
    }
    // Keeps a trailing slash, which copyOpened reads as "copy into this folder".
    if (path.endsWith('/') && !current.endsWith('/')) current += '/';
    return current;
}

bool exists(const QString& path) {
    struct stat st;
    // stat follows links, so a link to a file counts; an empty path is false without being
    // resolved.
    return !path.isEmpty() && statPath(resolve(path), st) && !S_ISDIR(st.st_mode);
}

bool folderExists(const QString& path) { return !path.isEmpty() && isFolder(resolve(path)); }

namespace {

// copyFile from a source already open and checked as a regular file (srcSt its fstat).
void copyOpened(int in, const struct stat& srcSt, const QString& source, QString dst, const QString& destination,
                bool overwrite, const std::optional<atomic::Sharing>& shared) {
    if (dst.endsWith('/')) {
        // Errors name the destination as the caller gave it; dst is only the resolved spelling.
        if (!isFolder(dst)) fail(err::PathNotFound, destination, ENOENT);
        // Appends the source's name and resolves again, so an existing file with another letter
        // case is the one overwritten.
        dst += nameOf(source);
        dst = resolve(dst);
    }

    // A bare name lives in the current folder.
    const QString folder = folderOf(dst).isEmpty() ? QStringLiteral(".") : folderOf(dst);
    struct stat dstSt;
    // All checks precede opening the output: a folder in the way or a read-only file is permission
    // denied even with overwrite, and without overwrite any existing file is "already exists".
    if (statPath(dst, dstSt)) {
        if (S_ISDIR(dstSt.st_mode)) fail(err::PermissionDenied, destination, EISDIR);
        if (!overwrite) fail(err::FileAlreadyExists, destination, EEXIST);
        if (readOnlyMode(dstSt.st_mode)) fail(err::PermissionDenied, destination, EACCES);
    } else if (!isFolder(folder)) {
        fail(err::PathNotFound, destination, ENOENT);
    }

    atomic::AtomicFile out(dst);
    // & 07777 keeps permission, setuid, setgid and sticky bits and drops the file-type bits.
    if (!(shared ? out.open(*shared) : out.open(int(srcSt.st_mode & 07777)))) failErrno(out.error(), destination);

    const Copied copied =
        copyData(in, [&](const char* data, ssize_t n) { return out.write(data, n) ? 0 : out.error(); });
    if (copied.errnum != 0) {
        out.discard();
        // readFailed puts the blame on the source path, otherwise on the destination.
        failErrno(copied.errnum, copied.readFailed ? source : destination);
    }
    {
        // Times are set on the open output before commit, so the file under the final name carries
        // the source's access and modification times.
        const struct timespec times[2] = {srcSt.st_atim, srcSt.st_mtim};
        ::futimens(out.handle(), times);  // a time stamp that cannot be kept is no failure
    }
    if (!out.commit(overwrite)) failErrno(out.error(), destination);
}

}  // namespace

void copyFile(const QString& source, const QString& destination, bool overwrite,
              const std::optional<atomic::Sharing>& shared) {
    const QString src = resolve(source);
    // The type check below uses fstat on the opened descriptor, so it applies to the very file
    // being read.
    Fd in(::open(native(src).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) failErrno(errno, source);
    struct stat srcSt;
    if (::fstat(in.get(), &srcSt) != 0) failErrno(errno, source);
    // A folder source is reported as file not found.
    if (S_ISDIR(srcSt.st_mode)) fail(err::FileNotFound, source, EISDIR);
    copyOpened(in.get(), srcSt, src, resolve(destination), destination, overwrite, shared);
}

void copyFile(const SafeDir& from, const QString& name, const QString& destination, bool overwrite,
              const std::optional<atomic::Sharing>& shared) {
    // The name is matched inside from's path to its on-disk spelling; only the last component is
    // kept, so the open goes through from's descriptor.
    const QString spelled = nameOf(resolve(from.pathOf(QFile::encodeName(name))));
    const QString shown = from.pathOf(QFile::encodeName(spelled));
    UniqueFd in = from.openRegular(QFile::encodeName(spelled));
    if (!in.valid()) {
        const int errnum = errno;
        // ELOOP and EINVAL from openRegular both get the not-a-regular-file message instead of
        // going through failErrno.
        if (errnum == ELOOP || errnum == EINVAL)
            throw Error(err::PathFileAccess,
                        QStringLiteral("No es un archivo normal; no se copió (") + printable(shown) + ')');
        failErrno(errnum, shown);
    }
    struct stat srcSt;
    if (::fstat(in.get(), &srcSt) != 0) failErrno(errno, shown);
    copyOpened(in.get(), srcSt, shown, resolve(destination), destination, overwrite, shared);
}

void copyFolderFiles(const QString& source, const QString& destination, const std::function<void()>& beforeEach,
                     const SkippedEntry& skipped) {
    // A folder that cannot be opened throws here, before any entry is copied.
    copyFolderFiles(SafeDir::open(source), SafeDir::open(destination), beforeEach, skipped);
}

void copyFolderFiles(const SafeDir& srcDir, const SafeDir& dstDir, const std::function<void()>& beforeEach,
                     const SkippedEntry& skipped) {
    // Names are read once up front; entries created during the loop are not visited.
    const QList<QByteArray> names = srcDir.names();
    const QString& source = srcDir.path();
    const QString& destination = dstDir.path();

    for (const QByteArray& name : names) {
        // Runs for every entry, including folders that are passed over.
        if (beforeEach) beforeEach();
        const QString shown = QFile::decodeName(name);
        const QString from = join(source, shown);
        const QString to = join(destination, shown);
        auto skip = [&](const Error& why, bool dataLeftBehind) {
            if (skipped) skipped(shown, why, dataLeftBehind);
        };
        // Built for each entry so the message names that entry's source path.
        const Error notAFile(err::PathFileAccess,
                             QStringLiteral("No es un archivo normal; no se copió (") + printable(from) + ')');

        struct stat st;
        if (!srcDir.entryInfo(name, st)) {
            skip(errorFor(errno, from), true);
            continue;
        }
        // Subfolders are skipped without a report.
        if (S_ISDIR(st.st_mode)) continue;
        if (!S_ISREG(st.st_mode)) {
            skip(notAFile, false);
            continue;
        }
        // O_NOFOLLOW and the check on the open file: the entry cannot be swapped for a
        // link or a device between the look and the open. A file of another device
        // (mounted over an entry) is not the folder's.
        UniqueFd in = srcDir.openRegular(name);
        if (!in.valid()) {
            if (errno == ELOOP || errno == EINVAL) skip(notAFile, false);
            else skip(errorFor(errno, from), true);
            continue;
        }
        // Type and device are checked again on the opened descriptor; a file on another device
        // than the source folder counts as not a regular file.
        if (::fstat(in.get(), &st) != 0 || st.st_dev != srcDir.info().st_dev) {
            skip(notAFile, false);
            continue;
        }
        struct stat old;
        // A folder or read-only file at the target is reported as permission denied and left
        // untouched.
        if (dstDir.entryInfo(name, old) &&
            (S_ISDIR(old.st_mode) || (S_ISREG(old.st_mode) && readOnlyMode(old.st_mode)))) {
            skip(errorFor(EACCES, to), true);
            continue;
        }

        QByteArray temp;
        // Created through the destination's descriptor, so renameat stays within one folder; 0664
        // is reduced by the umask.
        Fd out(createTemp(dstDir.fd(), temp, 0664));
        if (out.get() < 0) {
            skip(errorFor(errno, to), true);
            continue;
        }
        const Copied copied = copyData(in.get(), [&](const char* data, ssize_t n) { return writeTo(out.get(), data, n); });
        int failure = copied.errnum;
        const QString failedPath = copied.readFailed ? from : to;
        // fsync before rename, so the name points at the new data only once that data is on disk;
        // close is checked through release so that Fd does not close the descriptor twice.
        if (!failure && ::fsync(out.get()) != 0) failure = errno;
        if (!failure && ::close(out.release()) != 0) failure = errno;
        if (!failure && ::renameat(dstDir.fd(), temp.constData(), dstDir.fd(), name.constData()) != 0) failure = errno;
        if (failure) {
            // Closes only if the descriptor is still held; the temporary file is removed, and an
            // existing destination is untouched because rename is the last step.
            out.reset();
            ::unlinkat(dstDir.fd(), temp.constData(), 0);
            skip(errorFor(failure, failedPath), true);
        }
    }
}

bool copyOutOf(const SafeDir& from, const QByteArray& name, const QString& destination, qint64 maxBytes) {
    const QString shown = from.pathOf(name);
    UniqueFd in = from.openRegular(name);
    // EINVAL is reported as ELOOP, i.e. path not found.
    if (!in.valid()) failErrno(errno == EINVAL ? ELOOP : errno, shown);
    struct stat st;
    if (::fstat(in.get(), &st) != 0) failErrno(errno, shown);
    // EXDEV falls to the default case: other path or file access error.
    if (st.st_dev != from.info().st_dev) failErrno(EXDEV, shown);
    // Size is checked up front and again while copying, since the file may grow.
    if (st.st_size > maxBytes) return false;

    const QByteArray target = native(destination);
    // O_EXCL makes an existing destination EEXIST (already exists); 0600 leaves it owner-only.
    Fd out(::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) failErrno(errno, destination);
    const Copied copied =
        copyData(in.get(), [&](const char* data, ssize_t n) { return writeTo(out.get(), data, n); }, maxBytes);
    int failure = copied.errnum;
    const QString failedPath = copied.readFailed ? shown : destination;
    const bool tooLarge = copied.tooLarge;
    if (!failure && !tooLarge && ::fsync(out.get()) != 0) failure = errno;
    if (!failure && !tooLarge && ::close(out.release()) != 0) failure = errno;
    // The partial destination is unlinked on any failure; only a size overrun returns false
    // instead of throwing.
    if (failure || tooLarge) {
        out.reset();
        ::unlink(target.constData());
        if (failure) failErrno(failure, failedPath);
        return false;
    }
    return true;
}

void deleteFile(const QString& path, bool force) {
    const QString name = nameOf(path);
    QStringList targets;
    // Wildcard branch: listFiles matches regular files only, following links, in any letter case,
    // and only within the resolved folder.
    if (hasWildcard(name)) {
        const QString folder = folderOf(path).isEmpty() ? QStringLiteral(".") : folderOf(path);
        if (!folderExists(folder)) fail(err::PathNotFound, path, ENOENT);
        const QString real = resolve(folder);
        for (const QString& n : listFiles(real, name)) targets << join(real, n);
        if (targets.isEmpty()) fail(err::FileNotFound, path, ENOENT);
    } else {
        const QString real = resolve(path);
        struct stat st;
        // lstat, so a named link is deleted itself; a folder is reported as file not found.
        if (!lstatPath(real, st)) failMissing(path);
        if (S_ISDIR(st.st_mode)) fail(err::FileNotFound, path, EISDIR);
        targets << real;
    }
    for (const QString& target : targets) {
        struct stat st;
        // Each target is checked again just before its unlink.
        if (!lstatPath(target, st)) failErrno(errno, target);
        if (!force && S_ISREG(st.st_mode) && readOnlyMode(st.st_mode)) fail(err::PermissionDenied, target, EACCES);
        if (::unlink(native(target).constData()) != 0) failErrno(errno, target);
    }
}

void createFolder(const QString& path) {
    if (path.isEmpty()) fail(err::PathNotFound, path, ENOENT);
    const QString real = resolve(path);
    const bool absolute = real.startsWith('/');
    QString current = absolute ? QStringLiteral("/") : QString();
    // Walks the resolved path from its start, creating each missing component in turn.
    for (const QString& part : real.split('/', Qt::SkipEmptyParts)) {
        current = join(current, part);
        struct stat st;
        if (statPath(current, st)) {
            if (!S_ISDIR(st.st_mode)) fail(err::FileAlreadyExists, current, EEXIST);
            continue;
        }
        // 0777 is reduced by the umask. EEXIST is tolerated in case the folder appeared meanwhile;
        // the isFolder check then rejects a file that appeared instead.
        if (::mkdir(native(current).constData(), 0777) != 0 && errno != EEXIST) failErrno(errno, current);
        if (!isFolder(current)) fail(err::FileAlreadyExists, current, EEXIST);
    }
}

void deleteFolder(const QString& path, bool force) {
    const QString real = resolve(path);
    struct stat st;
    // stat follows links, so a link to a folder passes this check while removeTree lstats it and
    // removes only the link.
    if (path.isEmpty() || !statPath(real, st) || !S_ISDIR(st.st_mode)) fail(err::PathNotFound, path, ENOENT);
    removeTree(native(real), force);  // a linked folder loses the link, never the target's files
}

bool isReadOnly(const QString& path) {
    struct stat st;
    // Follows links, so the mode is that of the target.
    if (!statPath(resolve(path), st)) failMissing(path);
    return readOnlyMode(st.st_mode);
}

void setReadOnly(const QString& path, bool readOnly) {
    const QString real = resolve(path);
    struct stat st;
    if (!statPath(real, st)) failMissing(path);
    // Making read-only clears all three write bits; making writable adds only the owner's: 0664
    // becomes 0444, and then 0644.
    const mode_t mode = readOnly ? (st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (st.st_mode | S_IWUSR);
    // & 07777 drops the file-type bits that chmod does not take.
    if (::chmod(native(real).constData(), mode & 07777) != 0) failErrno(errno, path);
}

Error errorForErrno(int errnum, const QString& path) { return errorFor(errnum, path); }

void failWithErrno(int errnum, const QString& path) { failErrno(errnum, path); }

// An empty pattern lists every regular file.
QStringList listFiles(const QString& folder, const QString& pattern) { return entries(folder, false, pattern); }

// The empty pattern becomes "*", so every subfolder is listed.
QStringList listFolders(const QString& folder) { return entries(folder, true, QString()); }

}  // namespace vx::files
