#pragma once
// Replaces a whole file so that no failure (disk full, I/O error, a crash) can leave a
// half or empty file in its place: the bytes go to a temporary file beside the target,
// every write, the flush to disk and the close are checked, and only then does one
// rename put the new file in place. On a failure the temporary file is removed, the old
// file stays as it was and the caller gets the system's reason.
//
// Temporary files are named ".<target name>.vxtmp-XXXXXX" (".vxtmp-XXXXXX" when the
// target's name is too long for that); leftovers of a killed
// process are recognised by isTemporaryName.
#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <sys/types.h>

#include <cerrno>

namespace vx::atomic {

struct Result {
    int errnum = 0;  // 0: the new file is in place
    QString reason;  // the system's reason when it failed
    QString text;    // the path and the reason

    bool ok() const { return errnum == 0; }
};

// Mode bits of the new file; kKeepMode keeps those of the file it replaces (a new file
// gets 0666 less the umask).
inline constexpr int kKeepMode = -1;

// For shared folders: the new file takes the group and mode bits of the file it
// replaces, or the folder's group and 0660 when there is none; a link in the target's
// place is replaced, never followed.
inline constexpr int kSharedMode = -2;

// The group and mode a file written anew in a shared folder takes.
struct Sharing {
    gid_t group = gid_t(-1);
    gid_t folderGroup = gid_t(-1);  // when the file's group is not one of ours
    mode_t mode = 0660;
};

// path's own group and mode when it is a regular file (never looked at through a
// link), else its folder's group and 0660. Taken before a file is removed, it lets
// its successor take them later.
Sharing sharingOf(const QString& path);

// Gives an open file that group (the folder's when the first is refused) and mode;
// 0 or the errno of the failure.
int applySharing(int fd, const Sharing& sharing);

// Puts a file that another writer completed (the database engine) in target's place:
// opened without following a link, used only when it is a regular file of this user,
// given sharing, flushed to disk, then renamed over target. On a failure the old
// target stays as it was.
Result publishFile(const QString& finished, const QString& target, const Sharing& sharing);

// Mode bits for Qt's permission flags (owner, group, others).
int modeOf(QFileDevice::Permissions permissions);

// One file written in one piece. Without overwrite an existing file is kept and the
// result is EEXIST.
Result writeFile(const QString& path, const QByteArray& data, int mode = kKeepMode, bool overwrite = true);

// The same, streamed: open, write as often as needed, commit. Destroying an uncommitted
// file removes its temporary file.
class AtomicFile {
public:
    explicit AtomicFile(QString target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file with mode (kKeepMode, kSharedMode as for writeFile).
    bool open(int mode = kKeepMode);
    // The same with the group and mode given (see kSharedMode).
    bool open(const Sharing& sharing);
    bool write(const char* data, qint64 size);
    // The open temporary file, for attributes (mode, times) set before commit.
    int handle() const { return fd_; }
    // Flushes to disk, closes and renames. Without overwrite an existing target is
    // kept and the result is EEXIST, even when it appeared meanwhile.
    bool commit(bool overwrite = true);
    void discard();

    int error() const { return errnum_; }
    Result result() const;
    const QString& target() const { return target_; }

private:
    bool failed(int errnum);
    bool createTemp(mode_t mode);

    QString target_;
    QByteArray temp_;
    int fd_ = -1;
    int errnum_ = 0;
};

// True for a name this module gives its temporary files.
bool isTemporaryName(const QString& fileName);

namespace testing {
// Makes n data writes of this module fail with errnum, as a full disk does, once
// `after` writes have passed; n = 0 ends it. Process-wide, for tests of the writers
// built on this module.
void failNextWrites(int n, int errnum = ENOSPC, int after = 0);
}  // namespace testing

}  // namespace vx::atomic
