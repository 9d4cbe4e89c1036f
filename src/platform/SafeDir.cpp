/*
 * Walks and changes folders only through open descriptors. open resolves a path once and opens it
 * without following a final link, and below descends one component at a time with openat. Listing,
 * opening, appending and removing all act relative to the held descriptor. Each SafeDir also keeps
 * its path for messages and its fstat result, which below and openAppend consult for the device
 * and the group. Failures go through failWithErrno with the path as the user would see it.
 */
#include "platform/SafeDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/Files.h"

namespace vx::files {
namespace {

// O_DIRECTORY together with O_NOFOLLOW makes the open fail when the last component is a link or
// not a folder.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// O_NONBLOCK: a FIFO planted in a file's place must not hang the open.
constexpr int kFileFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

bool readOnlyMode(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// The open file is used only when it is a regular file.
UniqueFd checkedRegular(int fd) {
    // Owning fd at once means every early return below closes it.
    UniqueFd file(fd);
    if (!file.valid()) return file;
    struct stat st;
    if (::fstat(file.get(), &st) != 0) return UniqueFd();
    // A folder, device or FIFO opened by name is closed and reported as EINVAL.
    if (!S_ISREG(st.st_mode)) {
        file.reset();
        errno = EINVAL;
    }
    return file;
}

}  // namespace

void UniqueFd::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

SafeDir SafeDir::open(const QString& path) {
    QString real = resolve(path);
    // A trailing slash would make the system follow a link in the last component.
    while (real.size() > 1 && real.endsWith('/')) real.chop(1);
    SafeDir d;
    d.path_ = real;
    d.fd_ = UniqueFd(::open(QFile::encodeName(real.isEmpty() ? QStringLiteral(".") : real).constData(), kFolderFlags));
    if (!d.fd_.valid()) failWithErrno(errno, path);
    if (::fstat(d.fd_.get(), &d.st_) != 0) failWithErrno(errno, path);
    return d;
}

SafeDir SafeDir::below(const QString& relative, bool sameDevice) const {
    SafeDir d;
    // A duplicate, so the walk can replace d.fd_ at each step while this folder's own descriptor
    // stays open.
    d.fd_ = UniqueFd(::dup(fd_.get()));
    d.path_ = path_;
    d.st_ = st_;
    if (!d.fd_.valid()) failWithErrno(errno, path_);
    for (const QString& part : relative.split('/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) continue;
        const QString shown = d.path_ + '/' + part;
        // ".." is refused outright, so the walk never climbs above the starting folder.
        if (part == QLatin1String("..")) failWithErrno(EACCES, shown);
        // The spelling on disk when only the letter case differs.
        const QString name = nameOf(resolve(shown));
        UniqueFd next(::openat(d.fd_.get(), QFile::encodeName(name).constData(), kFolderFlags));
        if (!next.valid()) failWithErrno(errno, shown);
        struct stat st;
        if (::fstat(next.get(), &st) != 0) failWithErrno(errno, shown);
        // Compared with this folder's device, not the previous step's, so every component of "a/b"
        // must lie on it.
        if (sameDevice && st.st_dev != st_.st_dev) failWithErrno(EXDEV, shown);
        d.fd_ = std::move(next);
        d.path_ = d.path_ + '/' + name;
        d.st_ = st;
    }
    return d;
}

QList<QByteArray> SafeDir::names() const {
    QList<QByteArray> out;
    // Read through a duplicate because closedir closes the descriptor it is given; fd_ itself
    // stays open.
    const int copy = ::dup(fd_.get());
    if (copy < 0) failWithErrno(errno, path_);
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        const int e = errno;
        ::close(copy);
        failWithErrno(e, path_);
    }
    ::rewinddir(dir);  // the duplicate shares the position of earlier reads
    while (const dirent* e = ::readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) out << QByteArray(e->d_name);
    ::closedir(dir);
    return out;
}

bool SafeDir::entryInfo(const QByteArray& name, struct stat& st) const {
    return ::fstatat(fd_.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

UniqueFd SafeDir::openRegular(const QByteArray& name) const {
    return checkedRegular(::openat(fd_.get(), name.constData(), O_RDONLY | kFileFlags));
}

UniqueFd SafeDir::openAppend(const QByteArray& name, bool* created) const {
    if (created) *created = false;
    // Two rounds: a plain open, then an exclusive create; if another process creates the file
    // between them, the second round opens that one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::openat(fd_.get(), name.constData(), O_WRONLY | O_APPEND | kFileFlags);
        // Any error other than ENOENT, ELOOP for a link among them, goes through checkedRegular,
        // which turns a negative fd into an invalid handle.
        if (fd >= 0 || errno != ENOENT) return checkedRegular(fd);
        UniqueFd fresh(::openat(fd_.get(), name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | kFileFlags, 0600));
        if (!fresh.valid()) {
            if (errno == EEXIST) continue;  // made by someone else meanwhile: open that one
            return fresh;
        }
        // Shared with the other members: the folder's group, read and write for it.
        if (st_.st_gid != ::getegid()) (void)::fchown(fresh.get(), uid_t(-1), st_.st_gid);
        (void)::fchmod(fresh.get(), 0660);
        if (created) *created = true;
        return fresh;
    }
    // Reached only when the exclusive create met EEXIST in both rounds and the file was gone again
    // each time.
    errno = EEXIST;
    return UniqueFd();
}

void SafeDir::removeEntry(const QByteArray& name) const {
    struct stat st;
    if (!entryInfo(name, st)) failWithErrno(errno, pathOf(name));
    if (S_ISDIR(st.st_mode)) failWithErrno(EISDIR, pathOf(name));
    if (::unlinkat(fd_.get(), name.constData(), 0) != 0) failWithErrno(errno, pathOf(name));
}

int SafeDir::removeFiles(bool force) const {
    int removed = 0;
    for (const QByteArray& name : names()) {
        struct stat st;
        if (!entryInfo(name, st) || S_ISDIR(st.st_mode)) continue;
        // Without force, a regular file with no write bit for anyone is kept; links and other
        // non-regular entries go regardless.
        if (!force && S_ISREG(st.st_mode) && readOnlyMode(st.st_mode)) continue;
        if (::unlinkat(fd_.get(), name.constData(), 0) == 0) ++removed;
    }
    return removed;
}

void SafeDir::removeFolder(const QByteArray& name) const {
    if (::unlinkat(fd_.get(), name.constData(), AT_REMOVEDIR) != 0) failWithErrno(errno, pathOf(name));
}

void SafeDir::removeTree(const QByteArray& name) const {
    struct stat st;
    if (!entryInfo(name, st)) failWithErrno(errno, pathOf(name));
    // entryInfo does not follow links, so a link to a folder is not S_ISDIR here and is unlinked
    // as a plain entry.
    if (!S_ISDIR(st.st_mode)) return removeEntry(name);
    SafeDir child;
    child.fd_ = UniqueFd(::openat(fd_.get(), name.constData(), kFolderFlags));
    if (!child.fd_.valid()) failWithErrno(errno, pathOf(name));
    child.path_ = pathOf(name);
    if (::fstat(child.fd_.get(), &child.st_) != 0) failWithErrno(errno, child.path_);
    // Children are removed depth first through the child's own handle before the now empty folder
    // itself goes.
    for (const QByteArray& inner : child.names()) child.removeTree(inner);
    removeFolder(name);
}

QString SafeDir::pathOf(const QByteArray& name) const { return path_ + '/' + QFile::decodeName(name); }

QString printable(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QChar::Category k = c.category();
        if (k == QChar::Other_Control || k == QChar::Other_Format || k == QChar::Separator_Line ||
            k == QChar::Separator_Paragraph) {
            const uint code = c.unicode();
            out += code <= 0xff ? QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'))
                                : QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace vx::files
