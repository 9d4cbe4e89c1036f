#include "platform/AtomicWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <mutex>
#include <climits>
#include <cstring>

namespace vx::atomic {
namespace {

struct InjectedFailures {
    std::mutex mutex;
    int passing = 0;  // writes that succeed first
    int failing = 0;
    int errnum = ENOSPC;
};

InjectedFailures& injected() {
    static InjectedFailures f;
    return f;
}

// The error the next write is made to fail with, or 0.
int takeInjectedFailure() {
    InjectedFailures& f = injected();
    std::lock_guard lock(f.mutex);
    if (f.failing <= 0) return 0;
    if (f.passing > 0) {
        --f.passing;
        return 0;
    }
    --f.failing;
    return f.errnum;
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString folderOf(const QString& path) {
    const int slash = path.lastIndexOf('/');
    if (slash < 0) return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString temporaryName(const QString& target) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i) suffix += QLatin1Char(kChars[QRandomGenerator::global()->bounded(62)]);
    const QString name = target.mid(target.lastIndexOf('/') + 1);
    const QString named = QStringLiteral(".") + name + QStringLiteral(".vxtmp-") + suffix;
    // A name near the file system's limit leaves no room for the longer form.
    if (native(named).size() <= NAME_MAX) return folderOf(target) + QLatin1Char('/') + named;
    return folderOf(target) + QStringLiteral("/.vxtmp-") + suffix;
}

// Without overwrite a hard link keeps a target that appeared after any check; file
// systems without hard links fall back to a rename after one more look.
int publish(const QByteArray& temp, const QByteArray& target, bool overwrite) {
    if (!overwrite) {
        if (::link(temp.constData(), target.constData()) == 0) {
            ::unlink(temp.constData());
            return 0;
        }
        if (errno == EEXIST) return EEXIST;
        struct stat st;
        if (::lstat(target.constData(), &st) == 0) return EEXIST;
    }
    return ::rename(temp.constData(), target.constData()) == 0 ? 0 : errno;
}

// The rename itself reaches the disk with the folder's entry; a folder that cannot be
// synced (some network file systems) does not undo a rename that already happened.
void syncFolder(const QString& folder) {
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

AtomicFile::AtomicFile(QString target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::failed(int errnum) {
    errnum_ = errnum ? errnum : EIO;
    discard();
    return false;
}

bool AtomicFile::createTemp(mode_t mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_ = native(temporaryName(target_));
        fd_ = ::open(temp_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd_ >= 0) return true;
        if (errno != EEXIST) {
            temp_.clear();
            return failed(errno);
        }
    }
    temp_.clear();
    return failed(EEXIST);
}

bool AtomicFile::open(int mode) {
    if (mode == kSharedMode) return open(sharingOf(target_));
    discard();
    errnum_ = 0;
    // A link keeps pointing where it did: its target is the file replaced.
    if (const QFileInfo link(target_); link.isSymLink() && !link.canonicalFilePath().isEmpty())
        target_ = link.canonicalFilePath();
    if (mode == kKeepMode) {
        struct stat st;
        if (::stat(native(target_).constData(), &st) == 0 && S_ISREG(st.st_mode)) mode = int(st.st_mode & 07777);
    }
    // Created with the final bits (less the umask) so that the file never has wider
    // rights than asked, not even briefly; an explicit mode is then set exactly.
    if (!createTemp(mode == kKeepMode ? 0666 : mode_t(mode & 0777))) return false;
    if (mode != kKeepMode && ::fchmod(fd_, mode_t(mode)) != 0) return failed(errno);
    return true;
}

bool AtomicFile::open(const Sharing& sharing) {
    discard();
    errnum_ = 0;
    // Owner-only until the group is right: no other member may open it meanwhile.
    if (!createTemp(0600)) return false;
    if (const int e = applySharing(fd_, sharing)) return failed(e);
    return true;
}

bool AtomicFile::write(const char* data, qint64 size) {
    if (fd_ < 0) return false;
    if (const int injected = takeInjectedFailure()) return failed(injected);
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed(errno);
        }
        if (n == 0) return failed(ENOSPC);
        data += n;
        size -= n;
    }
    return true;
}

bool AtomicFile::commit(bool overwrite) {
    if (fd_ < 0) return false;
    if (::fsync(fd_) != 0) return failed(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return failed(errno);
    if (const int e = publish(temp_, native(target_), overwrite)) return failed(e);
    temp_.clear();
    syncFolder(folderOf(target_));
    return true;
}

void AtomicFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.isEmpty()) ::unlink(temp_.constData());
    temp_.clear();
}

Result AtomicFile::result() const {
    if (!errnum_) return {};
    const QString reason = QString::fromLocal8Bit(std::strerror(errnum_));
    return {errnum_, reason, target_ + QStringLiteral(": ") + reason};
}

Sharing sharingOf(const QString& path) {
    Sharing s;
    struct stat st;
    if (::stat(native(folderOf(path)).constData(), &st) == 0) s.folderGroup = st.st_gid;
    if (::lstat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        s.group = st.st_gid;
        s.mode = st.st_mode & 07777;
    } else {
        s.group = s.folderGroup;
        s.mode = 0660;
    }
    return s;
}

int applySharing(int fd, const Sharing& sharing) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return errno;
    for (const gid_t group : {sharing.group, sharing.folderGroup}) {
        if (group == gid_t(-1) || group == st.st_gid) break;
        if (::fchown(fd, uid_t(-1), group) == 0) break;
        if (group == sharing.folderGroup || sharing.folderGroup == gid_t(-1)) return errno;
    }
    // After the group: a change of group clears the set-group-ID bit.
    return ::fchmod(fd, sharing.mode) == 0 ? 0 : errno;
}

Result publishFile(const QString& finished, const QString& target, const Sharing& sharing) {
    auto failure = [&](int errnum) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errnum));
        return Result{errnum, reason, target + QStringLiteral(": ") + reason};
    };
    const int fd = ::open(native(finished).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failure(errno);
    struct stat st;
    int e = 0;
    if (::fstat(fd, &st) != 0) e = errno;
    else if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) e = EPERM;  // swapped by someone else
    if (!e) e = applySharing(fd, sharing);
    if (!e && ::fsync(fd) != 0) e = errno;
    if (::close(fd) != 0 && !e) e = errno;
    if (!e && ::rename(native(finished).constData(), native(target).constData()) != 0) e = errno;
    if (e) return failure(e);
    syncFolder(folderOf(target));
    return {};
}

int modeOf(QFileDevice::Permissions p) {
    int mode = 0;
    const std::pair<QFileDevice::Permission, int> bits[] = {
        {QFileDevice::ReadOwner, 0400}, {QFileDevice::WriteOwner, 0200}, {QFileDevice::ExeOwner, 0100},
        {QFileDevice::ReadGroup, 040},  {QFileDevice::WriteGroup, 020},  {QFileDevice::ExeGroup, 010},
        {QFileDevice::ReadOther, 04},   {QFileDevice::WriteOther, 02},   {QFileDevice::ExeOther, 01}};
    for (const auto& [flag, bit] : bits)
        if (p & flag) mode |= bit;
    return mode;
}

Result writeFile(const QString& path, const QByteArray& data, int mode, bool overwrite) {
    AtomicFile f(path);
    if (f.open(mode) && f.write(data.constData(), data.size())) f.commit(overwrite);
    return f.result();
}

bool isTemporaryName(const QString& fileName) {
    static const QRegularExpression re(QStringLiteral("^\\.(.+\\.)?vxtmp-[A-Za-z0-9]{6}$"));
    return re.match(fileName).hasMatch();
}

namespace testing {
void failNextWrites(int n, int errnum, int after) {
    InjectedFailures& f = injected();
    std::lock_guard lock(f.mutex);
    f.passing = after;
    f.failing = n;
    f.errnum = errnum;
}
}  // namespace testing

}  // namespace vx::atomic
