/*
 * Opens SQLCipher-encrypted SQLite files and serves them through the Engine interface. open()
 * checks the path and file size, keys the connection, installs a busy handler and makes a first
 * read that confirms the password. It then decides whether the integrity check runs now, runs
 * later on a handle of its own, or is skipped, with the day's claim and result stored as
 * metadata-table properties. execute() translates the Jet SQL, prepares it through a
 * per-connection statement cache, binds the parameters and reads every row into a Cursor,
 * converting date and yes/no columns by their declared type. Transactions nest through depth_, as
 * savepoints inside one outer transaction, and raiseFor turns SQLite codes and errno into
 * classified vx errors.
 */
#include "db/SqlCipherEngine.h"

#include "db/KeyDerivation.h"

#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <atomic>
#include <chrono>

#include "db/Cursor.h"
#include "db/DbError.h"
#include "db/Dialect.h"
#include "db/IntegrityPolicy.h"
#include "db/LockWaits.h"
#include "db/OleDate.h"
#include "platform/Services.h"

namespace vx::db {

namespace {

// open rejects any file whose size is not a multiple of this, before a key is tried.
constexpr int pageSize = 1024;  // SQLCipher 3 default page size
// Once the cache holds this many statements, prepare finalizes all of them before adding the next,
// so it never holds more than this many.
constexpr int maxCachedStatements = 32;

// One row per (table, column, property), all compared without case, with column '' standing for
// the table itself. IF NOT EXISTS lets setTableProperty run it before every write, and
// createJetDatabase uses it as the new file's first write.
constexpr const char* metadataDdl =
    "CREATE TABLE IF NOT EXISTS VX_META_TABLES (table_name TEXT NOT NULL COLLATE NOCASE, "
    "column_name TEXT NOT NULL DEFAULT '' COLLATE NOCASE, property TEXT NOT NULL COLLATE NOCASE, "
    "value TEXT, PRIMARY KEY (table_name, column_name, property))";

// Identity of the file now at path: the inode XORed with the device shifted left 40 bits, so the
// same inode on another device gives another value. A failed stat gives 0, which checkStillThere
// then sees as a different file.
quint64 inodeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return quint64(st.st_ino) ^ (quint64(st.st_dev) << 40);
}

// A journal file that is already there, as a plain file of one name, is kept between transactions
// (TRUNCATE) rather than deleted and created anew: a shared database in a folder its users
// cannot write (the installed station database) can then still be written.
bool keepsItsJournal(const QString& path) {
    // lstat does not follow links, so a symlink named "-journal" is not S_ISREG and does not
    // count. A journal with more than one hard link does not count either.
    struct stat st {};
    return ::lstat(QFile::encodeName(path + QStringLiteral("-journal")).constData(), &st) == 0 &&
           S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// Takes the connection's last message when there is a handle, otherwise the generic text for the
// code, and appends the number, e.g. a busy file gives its message followed by "(SQLite 5)".
QString sqliteText(sqlite3* db, int rc) {
    const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return QString::fromUtf8(msg) + QStringLiteral(" (SQLite %1)").arg(rc);
}

// Steers readColumn: Plain keeps the stored value, while Date and YesNo convert it.
enum class ColumnKind { Plain, Date, YesNo };

// Compared after trimming and upper-casing, so "datetime " matches by its DATE prefix. TIME and
// SMALLDATETIME must match exactly. An expression column has no declared type (null) and is Plain.
ColumnKind kindOf(const char* declared) {
    if (!declared) return ColumnKind::Plain;
    const QString t = QString::fromUtf8(declared).trimmed().toUpper();
    if (t.startsWith("DATE") || t == "TIME" || t.startsWith("TIMESTAMP") ||
        t == "SMALLDATETIME")
        return ColumnKind::Date;
    if (t == "YESNO" || t == "BIT" || t == "BOOLEAN" || t == "LOGICAL" || t == "YES/NO")
        return ColumnKind::YesNo;
    return ColumnKind::Plain;
}

// Chooses by the storage class of this cell first, then by the kind. For example, INTEGER -1 in a
// YesNo column gives true, and INTEGER 45000 in a Date column goes through fromOleDate.
QVariant readColumn(sqlite3_stmt* st, int i, ColumnKind kind) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL: return QVariant();
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(st, i);
        // Any non-zero value is Yes, so both the -1 that bind writes and a 1 read as true.
        if (kind == ColumnKind::YesNo) return QVariant(v != 0);
        if (kind == ColumnKind::Date) return fromOleDate(double(v));
        // Fits an int: returned as int. For example, 3000000000 exceeds INT_MAX and stays qint64.
        if (v >= INT_MIN && v <= INT_MAX) return QVariant(int(v));
        return QVariant(v);
    }
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(st, i);
        if (kind == ColumnKind::YesNo) return QVariant(v != 0);
        if (kind == ColumnKind::Date) return fromOleDate(v);
        return QVariant(v);
    }
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(st, i);
        // Copies the bytes, because SQLite's pointer lasts only until the statement is stepped or
        // reset again.
        return QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(st, i));
    }
    // Text, and any other type code, is read as UTF-8 of the reported byte length.
    default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        const QString s = QString::fromUtf8(p, sqlite3_column_bytes(st, i));
        if (kind == ColumnKind::Date) {
            // A date written as text (for instance "dd-mm-yyyy") still reads as a date.
            try {
                return Value(QVariant(s)).toDateTime();
            } catch (const vx::Error&) {
            }
        } else if (kind == ColumnKind::YesNo) {
            // When Value cannot read the text as the kind, it falls through and is returned as a
            // plain string, so one odd cell does not fail the whole query.
            try {
                return Value(QVariant(s)).toBool();
            } catch (const vx::Error&) {
            }
        }
        return s;
    }
    }
}

QDateTime currentDateTime() {
    // Uses the clock service when one is registered, otherwise the system's local time.
    const auto& clock = vx::services().clock;
    QDateTime now = clock ? clock->now() : QDateTime::currentDateTime();
    // Now() has whole seconds, like the date-times the platform files keep.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}

// Returns SQLite's code, and execute raises on anything but SQLITE_OK. A null or invalid QVariant
// binds SQL NULL.
int bind(sqlite3_stmt* st, int index, const QVariant& v) {
    if (v.isNull() || !v.isValid()) return sqlite3_bind_null(st, index);
    switch (v.typeId()) {
    // Yes is stored as -1, the form described for this format; No is stored as 0.
    case QMetaType::Bool: return sqlite3_bind_int(st, index, v.toBool() ? -1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::LongLong: return sqlite3_bind_int64(st, index, v.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const quint64 u = v.toULongLong();
        // An unsigned value above INT64_MAX cannot be an SQLite integer, so it is bound as a
        // double, e.g. 2^64-1 reads back as a float.
        if (u > quint64(INT64_MAX)) return sqlite3_bind_double(st, index, double(u));
        return sqlite3_bind_int64(st, index, qint64(u));
    }
    case QMetaType::Double:
    case QMetaType::Float: return sqlite3_bind_double(st, index, v.toDouble());
    // Stored as a date number, the form readColumn decodes for Date columns.
    case QMetaType::QDateTime: return sqlite3_bind_double(st, index, toOleDate(v.toDateTime()));
    case QMetaType::QDate: return sqlite3_bind_double(st, index, toOleDate(v.toDate()));
    case QMetaType::QTime:
        // A time alone is a fraction of a day: 12:00:00 gives 43200000 / 86400000 = 0.5.
        return sqlite3_bind_double(st, index, double(v.toTime().msecsSinceStartOfDay()) / 86400000.0);
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because b is destroyed on
        // return.
        return sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    default: {
        // Every other type is bound as its string form in UTF-8.
        const QByteArray s = v.toString().toUtf8();
        return sqlite3_bind_text(st, index, s.constData(), int(s.size()), SQLITE_TRANSIENT);
    }
    }
}

// Checks the text after the first statement. Blanks and semicolons are allowed, so "SELECT 1; ;"
// counts as one statement, while "SELECT 1; SELECT 2" makes prepare refuse it.
bool onlyBlanksOrSemicolons(const char* tail) {
    for (; tail && *tail; ++tail)
        if (*tail != ';' && !isspace(static_cast<unsigned char>(*tail))) return false;
    return true;
}

QString quoteIdentifier(const QString& name) {
    // Inner quotes are doubled: a"b becomes "a""b".
    return '"' + QString(name).replace('"', "\"\"") + '"';
}

// True only when the file exists and either the file or its folder is not writable by this
// process. A missing file gives false.
bool notWritable(const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    return ::access(file.constData(), F_OK) == 0 &&
           (::access(file.constData(), W_OK) != 0 || ::access(folder.constData(), W_OK) != 0);
}

// Classifies a failure of the file or of the engine.
[[noreturn]] void raiseFor(int rc, int sysErrno, const QString& path, const QString& detail) {
    // An extended result code keeps its primary code in the low byte, so each IOERR variant lands
    // in the SQLITE_IOERR case.
    const int primary = rc & 0xff;
    const QString file = QDir::toNativeSeparators(path);
    auto errnoIs = [&](std::initializer_list<int> codes) {
        for (int c : codes)
            if (sysErrno == c) return true;
        return false;
    };
    // Checked before the code switch, so running out of descriptors reports TooManyUsers whatever
    // SQLite code came with it.
    if (errnoIs({EMFILE, ENFILE}))
        fail(dberr::ResourcesExceeded,
             "Too many open files: the system cannot open '" + file + "'. " + detail,
             ErrorClass::TooManyUsers);
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        fail(dberr::FileInUse, "Could not use '" + file + "'; file already in use. " + detail,
             ErrorClass::Locked);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        fail(dberr::Unrecognized,
             "The database '" + file + "' is damaged or in an unrecognized format. " + detail,
             ErrorClass::Damaged);
    case SQLITE_READONLY:
        fail(dberr::ReadOnly,
             "Cannot update '" + file + "': the file or its folder is read-only. " + detail,
             ErrorClass::ReadOnlyFolder);
    case SQLITE_FULL:
        fail(err::DiskFull, "Disk full while writing '" + file + "'. " + detail,
             ErrorClass::InvalidPath);
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_PERM:
        // The journal beside the file could not be created: the errno left behind is
        // not reliable, the permissions of the file and its folder are.
        if (errnoIs({EACCES, EPERM, EROFS}) || notWritable(path))
            fail(dberr::ReadOnly,
                 "Cannot update '" + file + "': the file or its folder is read-only. " + detail,
                 ErrorClass::ReadOnlyFolder);
        fail(dberr::DiskOrNetwork, "Disk or network error on '" + file + "'. " + detail,
             ErrorClass::InvalidPath);
    // Any other code carries only SQLite's own text and number.
    default:
        fail(dberr::StatementFailed, detail, ErrorClass::Other);
    }
}

}  // namespace

SqlCipherEngine::SqlCipherEngine() = default;

SqlCipherEngine::~SqlCipherEngine() { close(); }

// Member form of raiseFor. It adds the connection's saved errno and message, with the context (the
// step or SQL text) in brackets.
void SqlCipherEngine::raise(int rc, const QString& context) {
    const int sysErrno = db_ ? sqlite3_system_errno(db_) : 0;
    QString detail = sqliteText(db_, rc);
    if (!context.isEmpty()) detail += " [" + context + "]";
    raiseFor(rc, sysErrno, path_, detail);
}

void SqlCipherEngine::open(const ConnectionString& cs, const OpenOptions& options) {
    // Reopening first releases the previous connection, its cached statements and any open
    // transaction.
    close();
    const QString path = cs.dataSource;
    path_ = path;
    const QString native = QDir::toNativeSeparators(path);
    // Each problem gets its own error, in this order, before SQLite touches the file: empty path,
    // missing folder, a folder given, missing file, then a size that is not whole pages.
    if (path.trimmed().isEmpty())
        fail(dberr::InvalidPath, "'' is not a valid path.", ErrorClass::InvalidPath);
    const QFileInfo info(path);
    if (!QFileInfo(info.absolutePath()).isDir())
        fail(dberr::InvalidPath,
             "'" + native + "' is not a valid path. The folder does not exist.",
             ErrorClass::InvalidPath);
    if (info.isDir())
        fail(dberr::InvalidPath, "'" + native + "' is not a valid path. It is a folder.",
             ErrorClass::InvalidPath);
    if (!info.exists())
        fail(dberr::FileNotFound, "Could not find file '" + native + "'.",
             ErrorClass::FileNotFound);
    // Evidence of damage that page 1 alone cannot show: SQLCipher files are whole pages.
    if (info.size() == 0 || info.size() % pageSize != 0)
        fail(dberr::Unrecognized,
             "The database '" + native + "' is damaged or in an unrecognized format "
             "(its size, " + QString::number(info.size()) + " bytes, is not a whole number of pages).",
             ErrorClass::Damaged);

    // Before the engine rolls a left-behind journal back and nothing shows it any more.
    const bool daily = options.dailyIntegrityCheck && options.mode != adModeRead;
    // A read-only open never takes part in the daily check, and an unclean end matters only under
    // the daily policy.
    const bool unclean = daily && integrity::uncleanEndBeside(path);

    // There is no CREATE flag, so a missing file is never made here. NOMUTEX leaves out SQLite's
    // per-connection mutex, so one engine must not be used by two threads at once.
    const int flags = (options.mode == adModeRead ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      SQLITE_OPEN_NOMUTEX;
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    // SQLite can hand back a handle even when the open fails, so errno and the message are read
    // from it before it is closed.
    if (rc != SQLITE_OK) {
        const int sysErrno = db ? sqlite3_system_errno(db) : 0;
        const QString detail = sqliteText(db, rc);
        sqlite3_close_v2(db);
        raiseFor(rc, sysErrno, path, detail);
    }
    db_ = db;
    // The identity is taken right after opening, as the reference for checkStillThere.
    inode_ = inodeOf(path);
    // A failure from here on closes the handle before rethrowing, so a failed open leaves isOpen()
    // false.
    try {
        if (!cs.password.isEmpty()) {
            // The key of the file's salt, computed here (see KeyDerivation.h).
            QByteArray salt;
            QFile head(path);
            // The salt is the first kSaltBytes bytes of the file. A file that cannot be read, or
            // is too short, is keyed with the password bytes directly.
            if (head.open(QIODevice::ReadOnly)) salt = head.read(kSaltBytes);
            QByteArray key = salt.size() == kSaltBytes ? rawKeyFor(cs.password.toUtf8(), salt)
                                                       : cs.password.toUtf8();
            const int krc = sqlite3_key(db_, key.constData(), int(key.size()));
            // Wipes this copy of the key once SQLite has it.
            key.fill('\0');
            if (krc != SQLITE_OK) raise(krc, "key");
        }
        // Zero or less means the default: for example, 10 gives busyTimeoutMs_ = 10000, and 0
        // gives 5000.
        const int seconds = options.timeoutSeconds > 0 ? options.timeoutSeconds
                                                        : defaultBusyTimeoutSeconds;
        busyTimeoutMs_ = seconds * 1000;
        // SQLite calls onBusy with this engine for as long as db_ is open.
        sqlite3_busy_handler(db_, &SqlCipherEngine::onBusy, this);
        // Before the first read, which may roll back a journal left by a crash.
        if (keepsItsJournal(path)) exec("PRAGMA journal_mode = TRUNCATE");

        // The first read decrypts page 1: a refusal here is the password's.
        const int vrc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                                     nullptr);
        if ((vrc & 0xff) == SQLITE_NOTADB)
            fail(dberr::WrongPassword,
                 "Not a valid password: '" + native + "' refused the database password. " +
                     sqliteText(db_, vrc),
                 ErrorClass::WrongPassword);
        if (vrc != SQLITE_OK) raise(vrc, "open");

        // The empty exclusive transaction takes the lock, and EXCLUSIVE locking mode keeps it
        // after COMMIT.
        if (options.mode == adModeShareExclusive) {
            // Keep the exclusive lock for the life of the connection.
            exec("PRAGMA locking_mode = EXCLUSIVE");
            exec("BEGIN EXCLUSIVE");
            exec("COMMIT");
        }
        // Deciding reads the day's record only; the claim, a write, is left to the check.
        const QDateTime now = currentDateTime();
        // Without the daily policy every open checks. With it, an unclean end forces the check,
        // and otherwise the stored record and any live claim decide.
        const bool due = !daily || unclean || dailyCheckDue(now);
        // After an unclean end no claim is sought, so the check runs even when another workstation
        // holds one.
        claimCheck_ = daily && !unclean;
        recordCheck_ = daily;
        checkStarted_ = now;
        // A fresh flag for each open, shared with the deferred closure so that integrityChecked()
        // sees its result.
        checkRan_ = std::make_shared<std::atomic<bool>>(false);
        checkDeferred_ = due && options.deferIntegrityCheck;
        // When deferred, only the connection string and options are kept. Under the daily policy
        // the handle must write the claim and record, so it shares; otherwise it is read-only.
        if (checkDeferred_) {
            deferred_ = cs;
            // A handle that can write when the claim and the passed check are recorded.
            deferredOptions_ = OpenOptions{daily ? adModeShareDenyNone : adModeRead, options.timeoutSeconds, true, std::nullopt};
        } else if (due) {
            runCheck();
        }
    } catch (...) {
        close();
        throw;
    }
}

// Returning 1 makes SQLite retry, and 0 ends the wait with SQLITE_BUSY. Count 0 marks the start of
// a new wait, and the time since then is measured on the steady clock.
int SqlCipherEngine::onBusy(void* self, int count) {
    auto* e = static_cast<SqlCipherEngine*>(self);
    const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    if (count == 0) e->busySinceMs_ = now;
    return detail::waitForLock(count, e->busySinceMs_, now, e->busyTimeoutMs_) ? 1 : 0;
}

// Returns an empty function when nothing was deferred. The closure holds copies and the shared
// flag, so it can run after this engine is gone.
std::function<void()> SqlCipherEngine::deferredIntegrityCheck() const {
    if (!checkDeferred_) return {};
    // A handle of its own: the check runs while this one serves the window.
    return [cs = deferred_, options = deferredOptions_, claim = claimCheck_, record = recordCheck_,
            started = checkStarted_, ran = checkRan_] {
        SqlCipherEngine check;
        check.open(cs, options);
        // These are set after the check handle's own open, so the flags of the open that deferred
        // the check govern runCheck.
        check.claimCheck_ = claim;
        check.recordCheck_ = record;
        check.checkStarted_ = started;
        check.checkRan_ = ran;
        check.runCheck();
        check.close();
    };
}

void SqlCipherEngine::runCheck() {
    if (claimCheck_) {
        // Judged at the claim, not at the open: a workstation that opened a moment before
        // another one recorded its check would take that record for one in the future.
        checkStarted_ = currentDateTime();
        // A claim held elsewhere, or a check already recorded, ends here without running:
        // checkRan_ stays false and nothing is written.
        if (!claimDailyCheck(checkStarted_)) return;
    }
    checkIntegrity();
    // Set only after checkIntegrity returns. A Damaged throw leaves it false and records nothing.
    checkRan_->store(true);
    if (recordCheck_) recordCheckPassed(checkStarted_);
}

bool SqlCipherEngine::dailyCheckDue(const QDateTime& now) {
    // A property that is absent reads as "", which checkDue and claimHeld then judge.
    auto stored = [&](const char* property) {
        return tableProperty(QString(), QString::fromLatin1(property)).value_or(QString());
    };
    return integrity::checkDue(stored(integrity::kCheckedProperty), now) &&
           !integrity::claimHeld(stored(integrity::kClaimProperty), now);
}

// The day's check is this workstation's: still due, and not begun by another one. Damage
// found reading the record is thrown; a claim that cannot be written (file busy,
// read-only) leaves the check to this workstation too.
bool SqlCipherEngine::claimDailyCheck(const QDateTime& now) {
    try {
        // The write lock is taken before the record is read, so two workstations cannot both see
        // the check as due and both claim it.
        exec("BEGIN IMMEDIATE");
        try {
            const bool claimed = dailyCheckDue(now);
            if (claimed) setTableProperty(QString(), QString::fromLatin1(integrity::kClaimProperty), integrity::record(now));
            exec("COMMIT");
            return claimed;
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (const vx::Error& e) {
        // Damage is rethrown. Any other vx::Error, such as busy or read-only, returns true, so
        // this workstation runs the check unclaimed; other exception types still propagate.
        if (e.errorClass() == ErrorClass::Damaged) throw;
        return true;
    }
}

// Failures are left unrecorded: the next workstation runs the check again.
void SqlCipherEngine::recordCheckPassed(const QDateTime& started) {
    // An empty table name stores file-wide properties.
    const QString file;
    try {
        exec("BEGIN IMMEDIATE");
        try {
            setTableProperty(file, QString::fromLatin1(integrity::kCheckedProperty), integrity::record(started));
            // Storing an empty value clears the claim in the same transaction that records the
            // pass.
            setTableProperty(file, QString::fromLatin1(integrity::kClaimProperty), QString());
            exec("COMMIT");
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (const vx::Error&) {
    }
}

// quick_check yields the single row "ok" for a sound file, otherwise one row per problem.
void SqlCipherEngine::checkIntegrity() {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &st, nullptr);
    if (rc != SQLITE_OK) raise(rc, "quick_check");
    QStringList findings;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        findings << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        // Page 1 was accepted, so an unreadable later page is damage, not a wrong key.
        if ((rc & 0xff) == SQLITE_NOTADB) rc = SQLITE_CORRUPT;
        raise(rc, "quick_check");
    }
    // Only the first five findings go into the message.
    if (findings != QStringList{"ok"})
        fail(dberr::Unrecognized,
             "The database '" + QDir::toNativeSeparators(path_) + "' is damaged: " +
                 findings.mid(0, 5).join("; "),
             ErrorClass::Damaged);
}

// Does nothing when not open. Otherwise statements are finalized first, any open transaction is
// rolled back, and the handle is closed.
void SqlCipherEngine::close() {
    if (!db_) return;
    finalizeAll();
    if (depth_ > 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    depth_ = 0;
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

// Every statement pointer prepare handed out is invalid after this.
void SqlCipherEngine::finalizeAll() {
    for (sqlite3_stmt* st : std::as_const(statements_)) sqlite3_finalize(st);
    statements_.clear();
}

// For statements without result rows. A failure is raised with the SQL text as context.
void SqlCipherEngine::exec(const char* sql) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) raise(rc, QString::fromUtf8(sql));
}

// On Windows an open file cannot vanish; here it can (removed, replaced by a
// repair, a network mount gone). A connection to a file that is no longer the one at
// its path is stale, as the platform's provider would report it.
void SqlCipherEngine::checkStillThere() {
    // A file removed, or replaced by rename, no longer matches; so does one whose stat now fails.
    if (inodeOf(path_) != inode_)
        fail(dberr::DiskOrNetwork,
             "Disk or network error: '" + QDir::toNativeSeparators(path_) +
                 "' is no longer available.",
             ErrorClass::InvalidPath);
}

sqlite3_stmt* SqlCipherEngine::prepare(const QString& sql) {
    // Keyed by the translated SQL text, so the same text reuses its compiled statement.
    if (sqlite3_stmt* cached = statements_.value(sql)) return cached;
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &st, &tail);
    if (rc != SQLITE_OK) raise(rc, sql);
    // Text with no statement in it, only blanks or comments, prepares OK but gives no statement.
    if (!st) fail(dberr::StatementFailed, "The command text is empty.");
    if (!onlyBlanksOrSemicolons(tail)) {
        sqlite3_finalize(st);
        fail(dberr::StatementFailed, "Only one statement can run at a time: " + sql);
    }
    if (statements_.size() >= maxCachedStatements) finalizeAll();
    statements_.insert(sql, st);
    return st;
}

std::shared_ptr<Cursor> SqlCipherEngine::execute(const QString& sql, const QVariantList& params) {
    if (!db_) fail(dberr::ObjectClosed, "Operation is not allowed when the object is closed.");
    checkStillThere();
    // The translation gives SQLite SQL, the number of ? placeholders the caller must fill, and,
    // when Now() is used, the index of the extra parameter that carries it.
    const dialect::Translation tr = dialect::jetToSqlite(sql);
    if (params.size() != tr.placeholders)
        fail(3001, QStringLiteral("The statement has %1 placeholders but %2 values were given.")
                       .arg(tr.placeholders)
                       .arg(params.size()));
    sqlite3_stmt* st = prepare(tr.sql);
    // Runs on every exit, including a raise, so no cached statement is left mid-step or holding
    // old bindings.
    struct Reset {  // leaves the cached statement ready for its next use
        sqlite3_stmt* st;
        ~Reset() {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
    } reset{st};

    for (int i = 0; i < params.size(); ++i) {
        const int rc = bind(st, i + 1, params[i]);
        if (rc != SQLITE_OK) raise(rc, sql);
    }
    if (tr.nowParameter > 0) {
        // Now() is bound once for each execution, so every row of one statement sees the same
        // time.
        const int rc = sqlite3_bind_double(st, tr.nowParameter, toOleDate(currentDateTime()));
        if (rc != SQLITE_OK) raise(rc, sql);
    }

    const int columns = sqlite3_column_count(st);
    QStringList names;
    QVector<ColumnKind> kinds;
    for (int i = 0; i < columns; ++i) {
        names << QString::fromUtf8(sqlite3_column_name(st, i));
        // The declared types are read before stepping. Expression columns have none and stay
        // Plain.
        kinds << kindOf(sqlite3_column_decltype(st, i));
    }
    QList<QVector<QVariant>> rows;
    int rc;
    // All rows are read eagerly into the Cursor, and the statement is reset when this function
    // returns.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVector<QVariant> row(columns);
        for (int i = 0; i < columns; ++i) row[i] = readColumn(st, i, kinds[i]);
        rows.append(std::move(row));
    }
    if (rc != SQLITE_DONE) raise(rc, sql);
    // -1 for statements that do not write, such as SELECT; otherwise the rows changed by this
    // statement.
    const int affected = sqlite3_stmt_readonly(st) ? -1 : sqlite3_changes(db_);
    return std::make_shared<Cursor>(std::move(names), std::move(rows), affected);
}

// Depth 0 issues BEGIN and depth n issues SAVEPOINT vx_n, e.g. a third nested begin creates vx_2.
// The temporary text lives until exec returns.
void SqlCipherEngine::beginTransaction() {
    if (!db_) fail(dberr::ObjectClosed, "Operation is not allowed when the object is closed.");
    checkStillThere();
    // Nested transactions are savepoints inside the outer one.
    exec(depth_ == 0 ? "BEGIN" : QStringLiteral("SAVEPOINT vx_%1").arg(depth_).toUtf8().constData());
    ++depth_;
}

// At depth 1 this commits; at depth 2 it releases vx_1, the savepoint the second begin made.
void SqlCipherEngine::commitTransaction() {
    if (!db_) fail(dberr::ObjectClosed, "Operation is not allowed when the object is closed.");
    if (depth_ == 0) fail(dberr::ProviderFailed, "No transaction is active.");
    // When a failed commit leaves SQLite in autocommit, the transaction is over and depth_ is
    // reset; otherwise depth_ is kept so the commit can be retried.
    try {
        if (depth_ == 1) exec("COMMIT");
        else exec(QStringLiteral("RELEASE vx_%1").arg(depth_ - 1).toUtf8().constData());
    } catch (...) {
        // A busy COMMIT leaves the transaction open for another try; others end it.
        if (sqlite3_get_autocommit(db_)) depth_ = 0;
        throw;
    }
    --depth_;
}

void SqlCipherEngine::rollbackTransaction() {
    if (!db_) fail(dberr::ObjectClosed, "Operation is not allowed when the object is closed.");
    if (depth_ == 0) fail(dberr::ProviderFailed, "No transaction is active.");
    // The depth drops before the SQL runs, so a failing ROLLBACK still leaves it one lower. At
    // depth 2 this rolls back to vx_1 and then releases it.
    --depth_;
    if (depth_ == 0) {
        exec("ROLLBACK");
    } else {
        const QByteArray sp = QByteArray::number(depth_);
        exec(("ROLLBACK TO vx_" + sp).constData());
        exec(("RELEASE vx_" + sp).constData());
    }
}

QStringList SqlCipherEngine::tables() {
    // User tables only, sorted without case, leaving out SQLite's own tables and the metadata
    // table.
    auto c = execute(QStringLiteral(
                         "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                         "'sqlite_%' AND name <> ? ORDER BY name COLLATE NOCASE"),
                     {QString::fromLatin1(metadataTable)});
    QStringList out;
    for (; !c->atEnd(); c->next()) out << c->at(0).toString();
    return out;
}

QList<ColumnInfo> SqlCipherEngine::columns(const QString& table) {
    // One ColumnInfo per table_info row: name, declared type, whether NOT NULL, and whether part
    // of the primary key.
    auto c = execute("PRAGMA table_info(" + quoteIdentifier(table) + ")", {});
    QList<ColumnInfo> out;
    const int name = c->indexOf("name"), type = c->indexOf("type"), notNull = c->indexOf("notnull"),
              pk = c->indexOf("pk");
    for (; !c->atEnd(); c->next())
        out.append({c->at(name).toString(), c->at(type).toString(), c->at(notNull).toInt() != 0,
                    c->at(pk).toInt() != 0});
    return out;
}

std::optional<QString> SqlCipherEngine::tableProperty(const QString& table,
                                                      const QString& property,
                                                      const QString& column) {
    // When the metadata table is missing this returns nullopt without creating it, so reading
    // never writes.
    auto exists = execute("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",
                          {QString::fromLatin1(metadataTable)});
    if (exists->atEnd()) return std::nullopt;
    auto c = execute(QStringLiteral("SELECT value FROM %1 WHERE table_name = ? AND column_name = ? "
                                    "AND property = ?")
                         .arg(QString::fromLatin1(metadataTable)),
                     {table, column, property});
    // A missing row and a stored NULL both give nullopt.
    if (c->atEnd() || c->at(0).isNull()) return std::nullopt;
    return c->at(0).toString();
}

void SqlCipherEngine::setTableProperty(const QString& table, const QString& property,
                                       const QString& value, const QString& column) {
    const QString meta = QString::fromLatin1(metadataTable);
    // Creates the table on first use. INSERT OR REPLACE then overwrites the row with the same
    // table, column and property, compared without case.
    execute(QString::fromLatin1(metadataDdl), {});
    execute("INSERT OR REPLACE INTO " + meta +
                " (table_name, column_name, property, value) VALUES (?, ?, ?, ?)",
            {table, column, property, value});
}

void SqlCipherEngine::exportTo(const QString& path, const QString& password) {
    if (!db_) fail(dberr::ObjectClosed, "Operation is not allowed when the object is closed.");
    if (QFileInfo::exists(path))
        fail(dberr::FileAlreadyExists,
             "File already exists: '" + QDir::toNativeSeparators(path) + "'.");
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        fail(dberr::InvalidPath, "'" + QDir::toNativeSeparators(path) + "' is not a valid path.",
             ErrorClass::InvalidPath);
    finalizeAll();
    {
        // ATTACH does not create files on a connection opened without create rights;
        // an empty file is a new database to it.
        QFile fresh(path);
        // NewOnly fails when the file appeared since the check above, so an existing file is never
        // overwritten.
        if (!fresh.open(QIODevice::NewOnly | QIODevice::WriteOnly))
            fail(dberr::ReadOnly,
                 "Cannot create '" + QDir::toNativeSeparators(path) + "': " + fresh.errorString(),
                 ErrorClass::ReadOnlyFolder);
    }
    try {
        execute("ATTACH DATABASE ? AS vx_export KEY ?", {path, password});
    } catch (...) {
        // A failed ATTACH removes the empty file just made.
        QFile::remove(path);
        throw;
    }
    try {
        // Copies schema and rows into the attached file, and the next two statements carry
        // user_version over.
        execute("SELECT sqlcipher_export('vx_export')", {});
        const int version = execute("PRAGMA user_version", {})->at(0).toInt();
        execute(QStringLiteral("PRAGMA vx_export.user_version = %1").arg(version), {});
        finalizeAll();
        execute("DETACH DATABASE vx_export", {});
    } catch (...) {
        // On failure it detaches without raising, then removes the new file and its journal before
        // rethrowing.
        finalizeAll();
        sqlite3_exec(db_, "DETACH DATABASE vx_export", nullptr, nullptr, nullptr);
        QFile::remove(path);
        QFile::remove(path + "-journal");
        throw;
    }
}

void SqlCipherEngine::rekey(const QString& password) {
    if (!db_) fail(dberr::ObjectClosed, "Operation is not allowed when the object is closed.");
    // Cached statements are finalized before the file is re-encrypted, and a failure is raised
    // with "rekey" as context.
    finalizeAll();
    const QByteArray key = password.toUtf8();
    const int rc = sqlite3_rekey(db_, key.constData(), int(key.size()));
    if (rc != SQLITE_OK) raise(rc, "rekey");
}

void createJetDatabase(const QString& path, const QString& password) {
    const QString native = QDir::toNativeSeparators(path);
    if (QFileInfo::exists(path))
        fail(dberr::FileAlreadyExists, "File already exists: '" + native + "'.");
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        fail(dberr::InvalidPath, "'" + native + "' is not a valid path. The folder does not exist.",
             ErrorClass::InvalidPath);
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    // CREATE is given here, unlike in open.
    int rc = sqlite3_open_v2(name.constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    // Any failure closes the handle and removes the file before raising, so a failed creation
    // leaves no file behind.
    auto check = [&](int code, const char* what) {
        if (code == SQLITE_OK) return;
        const int sysErrno = db ? sqlite3_system_errno(db) : 0;
        const QString detail = sqliteText(db, code) + " [" + what + "]";
        sqlite3_close_v2(db);
        QFile::remove(path);
        raiseFor(code, sysErrno, path, detail);
    };
    check(rc, "create");
    if (!password.isEmpty()) {
        const QByteArray key = password.toUtf8();
        check(sqlite3_key(db, key.constData(), int(key.size())), "key");
    }
    // A first write gives the file its keyed first page.
    check(sqlite3_exec(db, metadataDdl, nullptr, nullptr, nullptr), "initialise");
    sqlite3_close_v2(db);
}

}  // namespace vx::db
