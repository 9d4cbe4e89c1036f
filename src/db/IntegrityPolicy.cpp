#include "db/IntegrityPolicy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace vx::db::integrity {

namespace {

QDateTime parsed(const QString& stored) {
    if (stored.size() != 19) return {};
    return QDateTime::fromString(stored, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// The engine's write lock on a file is a lock on this byte (the engine's "reserved" byte,
// one past its pending byte at 1 GiB); a writer holds it while its journal exists.
constexpr off_t kReservedByte = 0x40000001;

bool journalLeft(const QByteArray& journal) {
    struct stat st {};
    return ::lstat(journal.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// Nobody else holds the write lock (our own locks are not reported, and this process
// holds none on the file before it opens it).
bool writeLockFree(const QByteArray& file) {
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kReservedByte;
    lock.l_len = 1;
    const int rc = ::fcntl(fd, F_GETLK, &lock);
    ::close(fd);
    // Where locks cannot be asked about, a journal is taken as left behind: the check runs sooner.
    return rc != 0 || lock.l_type == F_UNLCK;
}

}  // namespace

QString record(const QDateTime& at) { return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

bool checkDue(const QString& checkedRecord, const QDateTime& now) {
    const QDateTime checked = parsed(checkedRecord);
    return !checked.isValid() || checked > now || checked.date() != now.date();
}

bool claimHeld(const QString& claimRecord, const QDateTime& now) {
    const QDateTime claimed = parsed(claimRecord);
    return claimed.isValid() && claimed <= now && claimed.secsTo(now) < kClaimSeconds;
}

bool uncleanEndBeside(const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    const QByteArray journal = QFile::encodeName(path + QStringLiteral("-journal"));
    // A writer deletes its journal before it lets go of the lock: a journal still there after
    // the lock was seen free was left by a writer that ended without finishing.
    return journalLeft(journal) && writeLockFree(file) && journalLeft(journal);
}

}  // namespace vx::db::integrity
