#pragma once
// A folder that other members of the group (or whoever wrote a USB stick) may change
// under us. It is opened once without following a link and everything happens through
// that handle: entries are looked at with fstatat, opened with openat and removed with
// unlinkat, never by path. A link is never followed and never deleted through; a file
// is opened with O_NOFOLLOW and used only when fstat shows a regular file. Failures
// throw vx::Error with the numbers of Files.h.
#include <sys/stat.h>
#include <sys/types.h>

#include <QByteArray>
#include <QList>
#include <QString>

namespace vx::files {

// An owned file descriptor.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = o.release();
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        const int f = fd_;
        fd_ = -1;
        return f;
    }
    void reset();

private:
    int fd_;
};

class SafeDir {
public:
    SafeDir() = default;

    // The folder at path; its last component must be a folder itself, not a link.
    static SafeDir open(const QString& path);
    // The folder relative below this one, component by component, none of them a link;
    // with sameDevice each must lie on this folder's device (a stick's files come from
    // the stick only).
    SafeDir below(const QString& relative, bool sameDevice = false) const;

    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    const QString& path() const { return path_; }
    const struct stat& info() const { return st_; }

    // Entry names without "." and "..", as the file system holds their bytes.
    QList<QByteArray> names() const;
    // lstat of one entry; false (errno set) when it is absent or unreadable.
    bool entryInfo(const QByteArray& name, struct stat& st) const;

    // Opens a regular file for reading. -1 with errno ELOOP for a link, EINVAL for
    // anything else that is not a regular file (a FIFO never blocks the open).
    UniqueFd openRegular(const QByteArray& name) const;
    // Opens a file to append to; a missing one is created with the folder's group and
    // mode 0660. Refuses a link or anything but a regular file as openRegular does.
    // created tells whether this call made it.
    UniqueFd openAppend(const QByteArray& name, bool* created = nullptr) const;

    // Removes one entry that is not a folder (a link goes, never what it names).
    void removeEntry(const QByteArray& name) const;
    // Removes every entry that is not a folder; subfolders stay. Returns how many went.
    // force also removes files without write permission bits.
    int removeFiles(bool force = true) const;
    // Removes the empty subfolder name (a link in its place is refused).
    void removeFolder(const QByteArray& name) const;
    // Removes the entry name with everything below it, each folder opened through its
    // parent's handle; a link inside goes as a link.
    void removeTree(const QByteArray& name) const;

    QString pathOf(const QByteArray& name) const;

private:
    UniqueFd fd_;
    QString path_;
    struct stat st_ {};
};

// A path for the error log or a message: control characters (a line break, an escape
// sequence) become visible escapes, so that a file name cannot forge a line.
QString printable(const QString& text);

}  // namespace vx::files
