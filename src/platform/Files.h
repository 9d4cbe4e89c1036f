#pragma once
// Files and folders with the name rules the launcher's data was written for: a name
// whose exact spelling is absent is found in any letter case and in either Unicode
// composition of its accents, component by component ("Dlls" finds "DLLs", "a.EXE"
// finds "a.exe", "Utilerías" finds "Utileri\u0301as"). Failures throw vx::Error with the
// usual numbers: 53 file not found, 76 path not found, 70 permission denied,
// 58 file exists, 61 disk full, 57 device I/O, 75 other path/file access errors.
// Paths use '/'.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/AtomicWrite.h"
#include "platform/Error.h"

namespace vx::files {

class SafeDir;

// The path in the spelling found on disk. Components that exist in another letter
// case take that spelling; from the first component that does not exist at all the
// rest is kept as given (so a new file in "dlls/" lands in the existing "DLLs/").
QString resolve(const QString& path);

bool exists(const QString& path);        // an existing file (not a folder)
bool folderExists(const QString& path);  // an existing folder

// Copies one file. The data goes to a temporary file in the destination folder which
// then replaces the destination, so a failed copy never leaves a half file and the old
// destination stays intact. Mode bits and modification time follow the source, as a
// Windows copy keeps attributes. A destination ending in '/' is a folder to copy into.
// Without overwrite an existing destination is error 58; a read-only destination is
// error 70 either way. With shared the copy takes that group and mode instead (a copy
// into a folder the group shares; see atomic::kSharedMode).
void copyFile(const QString& source, const QString& destination, bool overwrite,
              const std::optional<atomic::Sharing>& shared = std::nullopt);

// The same for a source in a folder other members can write: the file name of the open
// folder from, opened without following a link and read only through that descriptor.
// A link, a FIFO or a folder in its place is error 75 and nothing is written.
void copyFile(const SafeDir& from, const QString& name, const QString& destination, bool overwrite,
              const std::optional<atomic::Sharing>& shared = std::nullopt);

// Copies the regular files directly in the folder source into the folder destination
// under the same names, taken byte for byte as the file system holds them (a name that
// is not valid UTF-8 is copied too). Made for folders on a removable device that anyone
// may have written: a symbolic link is never followed and, like any other entry that is
// not a regular file, is left out; subfolders are passed over silently. The copies get
// the modes of a new shared file (0664 less the umask), never the source's. One file's
// failure does not stop the others: each left-out entry goes to skipped with the reason
// and whether it was a regular file whose data stayed behind. beforeEach runs before
// every entry. A folder that cannot be opened throws as usual.
using SkippedEntry = std::function<void(const QString& name, const Error& reason, bool dataLeftBehind)>;
// Both folders are opened without following a link (see SafeDir); the second form
// copies between folders already open, and a file of another device than source's
// is left out as not a regular file.
void copyFolderFiles(const QString& source, const QString& destination, const std::function<void()>& beforeEach,
                     const SkippedEntry& skipped);
void copyFolderFiles(const SafeDir& source, const SafeDir& destination, const std::function<void()>& beforeEach,
                     const SkippedEntry& skipped);

// Copies the regular file name of the open folder from into the new file destination,
// created owner-only (an existing destination is error 58): one read through from's
// handle, never through a link, and only from from's own device. False, with nothing
// left behind, when the file holds more than maxBytes; other failures throw.
bool copyOutOf(const SafeDir& from, const QByteArray& name, const QString& destination, qint64 maxBytes);

// Deletes one file, or every file matching a wildcard ('*', '?', any letter case) in
// the last component. Read-only files fail with error 70 unless force is set. A name
// or pattern that matches nothing is error 53 (76 when the folder is missing).
void deleteFile(const QString& path, bool force = false);

// Creates the folder with every missing parent. An existing folder is fine; an
// existing file in the way is error 58.
void createFolder(const QString& path);

// Deletes a folder with its whole contents, whatever bytes the names hold; symbolic
// links are removed, never followed. Read-only files inside fail with error 70 unless force is set.
void deleteFolder(const QString& path, bool force = false);

// Read-only means no write permission bit is set (the Windows attribute), which
// holds even for accounts that may write anyway.
bool isReadOnly(const QString& path);
void setReadOnly(const QString& path, bool readOnly);

// Names (not paths) of the files / subfolders directly in folder, sorted without
// regard to letter case; pattern is a wildcard as for deleteFile (empty: all).
QStringList listFiles(const QString& folder, const QString& pattern = QString());
QStringList listFolders(const QString& folder);

// The vx::Error a failed system call on path is reported with (errno to number and class).
Error errorForErrno(int errnum, const QString& path);
[[noreturn]] void failWithErrno(int errnum, const QString& path);

// The folder part and the name part of a path ("a/b/c.txt" -> "a/b", "c.txt").
QString folderOf(const QString& path);
QString nameOf(const QString& path);

}  // namespace vx::files
