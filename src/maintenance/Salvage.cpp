/*
 * Rebuilds a damaged SQLCipher file into a new one. Source opens the damaged file read-only and
 * checks its key; Destination creates the new keyed file and turns each write error into a
 * classified error. salvageDatabase copies the layout, then each table through TableCopy in its
 * own transaction, then the AUTOINCREMENT counters, views, triggers and user_version. TableCopy
 * walks rowid tables in rowid order and, when a read fails, probes ahead with a second statement
 * to resume past the unreadable stretch. A throw unwinds Destination, whose destructor deletes the
 * half-built file.
 */
#include "maintenance/Salvage.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <limits>
#include <memory>
#include <optional>

#include "db/DbError.h"

namespace vx {

namespace {

using db::fail;
namespace dberr = db::dberr;

// Quotes an SQL identifier by doubling its inner double quotes, so the name a"b becomes "a""b" and
// names with spaces or quotes still parse.
QString quote(const QString& name) { return '"' + QString(name).replace('"', QStringLiteral("\"\"")) + '"'; }

// Prefers the connection's own message, which carries more detail; without a handle it falls back
// to the generic text for the code.
QString message(sqlite3* h, int rc) {
    return QString::fromUtf8(h ? sqlite3_errmsg(h) : sqlite3_errstr(rc)) + QStringLiteral(" (SQLite %1)").arg(rc);
}

// Owns one prepared statement; a failed prepare is kept in prepareResult instead of thrown, so
// each caller chooses whether it means damage, a destination error or an incomplete table. reset
// also clears the bindings, so no value carries over into the next use.
class Statement {
public:
    Statement(sqlite3* h, const QString& sql) {
        const QByteArray text = sql.toUtf8();
        rc_ = sqlite3_prepare_v2(h, text.constData(), int(text.size()), &s_, nullptr);
    }
    ~Statement() { sqlite3_finalize(s_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int prepareResult() const { return rc_; }
    sqlite3_stmt* get() const { return s_; }
    int step() { return sqlite3_step(s_); }
    void reset() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }

private:
    sqlite3_stmt* s_ = nullptr;
    int rc_ = SQLITE_OK;
};

// The damaged file: read-only, each statement its own read, so the pager forgets an
// unreadable page once the statement that met it is reset.
class Source {
public:
    Source(const QString& path, const QString& password) : path_(path) {
        const QString native = QDir::toNativeSeparators(path);
        // Checking for the file first gives a missing source its own FileNotFound class instead of
        // the open failure's.
        if (!QFileInfo(path).isFile())
            fail(dberr::FileNotFound, "Could not find file '" + native + "'.", ErrorClass::FileNotFound);
        const QByteArray name = QFile::encodeName(path);
        int rc = sqlite3_open_v2(name.constData(), &h_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const QString text = message(h_, rc);
            // Closed before fail because fail throws out of the constructor, so the destructor
            // never runs and the handle would otherwise stay open.
            close();
            fail(dberr::DiskOrNetwork, "Cannot open '" + native + "': " + text, ErrorClass::InvalidPath);
        }
        const QByteArray key = password.toUtf8();
        if (!key.isEmpty()) sqlite3_key(h_, key.constData(), int(key.size()));
        // The first real read is where a wrong key shows: read with the wrong key the file looks
        // like a non-database (SQLITE_NOTADB, compared after masking off the extended-code bits);
        // any other failure means the layout itself is unreadable.
        rc = sqlite3_exec(h_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if ((rc & 0xff) == SQLITE_NOTADB) {
            const QString text = message(h_, rc);
            close();
            fail(dberr::WrongPassword, "Not a valid password: '" + native + "' refused the database password. " + text,
                 ErrorClass::WrongPassword);
        }
        if (rc != SQLITE_OK) damaged(rc, "its layout cannot be read");
    }
    ~Source() { close(); }

    sqlite3* handle() const { return h_; }

    // Closes the handle and throws Damaged, so a Source cannot be used again once this runs.
    [[noreturn]] void damaged(int rc, const QString& what) {
        const QString text = message(h_, rc);
        close();
        fail(dberr::Unrecognized,
             "The database '" + QDir::toNativeSeparators(path_) + "' is damaged beyond repair: " + what + ". " + text,
             ErrorClass::Damaged);
    }

private:
    void close() {
        if (h_) sqlite3_close_v2(h_);
        h_ = nullptr;
    }
    QString path_;
    sqlite3* h_ = nullptr;
};

// The new file. Any failure here is the destination's: classified like the data
// layer classifies a file that cannot be written.
class Destination {
public:
    explicit Destination(const QString& path) : path_(path) {}
    // Deletes the file and its rollback journal only when this object created it and finish did
    // not complete, so an exception anywhere in the rebuild leaves no destination behind.
    ~Destination() {
        if (h_) sqlite3_close_v2(h_);
        if (created_ && !kept_) {
            QFile::remove(path_);
            QFile::remove(path_ + QStringLiteral("-journal"));
        }
    }

    void open(const QString& password) {
        const QString native = QDir::toNativeSeparators(path_);
        // Refusing an existing path means the destructor can only ever delete a file this run
        // made.
        if (QFileInfo::exists(path_)) fail(dberr::FileAlreadyExists, "File already exists: '" + native + "'.");
        if (!QFileInfo(QFileInfo(path_).absolutePath()).isDir())
            fail(dberr::InvalidPath, "'" + native + "' is not a valid path.", ErrorClass::InvalidPath);
        const QByteArray name = QFile::encodeName(path_);
        // Set before the open so that a file left behind by a failed open or key call is removed
        // too.
        created_ = true;
        check(sqlite3_open_v2(name.constData(), &h_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                              nullptr),
              "create");
        const QByteArray key = password.toUtf8();
        if (!key.isEmpty()) check(sqlite3_key(h_, key.constData(), int(key.size())), "key");
    }

    sqlite3* handle() const { return h_; }

    void exec(const QString& sql) { check(sqlite3_exec(h_, sql.toUtf8().constData(), nullptr, nullptr, nullptr), sql); }

    // Turns any result other than OK, DONE or ROW into a thrown error, switching on the primary
    // code in the low byte; for open and I/O failures the OS errno tells a read-only or full disk
    // apart from other disk or network errors, e.g. IOERR with ENOSPC becomes DiskFull.
    void check(int rc, const QString& what) {
        if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
        const int sysErrno = h_ ? sqlite3_system_errno(h_) : 0;
        const QString native = QDir::toNativeSeparators(path_);
        const QString text = message(h_, rc) + " [" + what + "]";
        switch (rc & 0xff) {
            case SQLITE_FULL:
                fail(err::DiskFull, "Disk full while writing '" + native + "'. " + text, ErrorClass::InvalidPath);
            case SQLITE_READONLY:
            case SQLITE_PERM:
                fail(dberr::ReadOnly, "Cannot update '" + native + "': the file or its folder is read-only. " + text,
                     ErrorClass::ReadOnlyFolder);
            case SQLITE_CANTOPEN:
            case SQLITE_IOERR:
                if (sysErrno == EACCES || sysErrno == EPERM || sysErrno == EROFS)
                    fail(dberr::ReadOnly,
                         "Cannot update '" + native + "': the file or its folder is read-only. " + text,
                         ErrorClass::ReadOnlyFolder);
                if (sysErrno == ENOSPC || sysErrno == EDQUOT)
                    fail(err::DiskFull, "Disk full while writing '" + native + "'. " + text, ErrorClass::InvalidPath);
                fail(dberr::DiskOrNetwork, "Disk or network error on '" + native + "'. " + text,
                     ErrorClass::InvalidPath);
            default: fail(dberr::StatementFailed, text);
        }
    }

    // Closes the file and keeps it.
    void finish() {
        // sqlite3_close, unlike close_v2, fails while any statement on the handle is unfinalized,
        // so every Statement on it must be destroyed before finish; when it fails, check throws
        // and the file is not kept.
        check(sqlite3_close(h_), "close");
        h_ = nullptr;
        kept_ = true;
    }

private:
    QString path_;
    sqlite3* h_ = nullptr;
    bool created_ = false;
    bool kept_ = false;
};

struct SchemaEntry {
    QString type, name, sql;
};

QString text(sqlite3_stmt* s, int i) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
}

// Skips entries without SQL and the internal sqlite_ names, with the underscore escaped because it
// is a LIKE wildcard.
QList<SchemaEntry> readSchema(Source& src) {
    Statement st(src.handle(), QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL "
                                              "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    if (st.prepareResult() != SQLITE_OK) src.damaged(st.prepareResult(), "its layout cannot be read");
    QList<SchemaEntry> out;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) out.append({text(st.get(), 0), text(st.get(), 1), text(st.get(), 2)});
    if (rc != SQLITE_DONE) src.damaged(rc, "its layout cannot be read");
    return out;
}

// Column 1 of table_info is the column name; the names, in declared order, build both the SELECT
// and the INSERT of TableCopy.
QStringList columnsOf(Source& src, const QString& table) {
    Statement st(src.handle(), "PRAGMA main.table_info(" + quote(table) + ")");
    if (st.prepareResult() != SQLITE_OK) src.damaged(st.prepareResult(), "the columns of " + table);
    QStringList out;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) out << text(st.get(), 1);
    if (rc != SQLITE_DONE) src.damaged(rc, "the columns of " + table);
    return out;
}

// Copies one table's rows; returns false when part of it could not be read.
class TableCopy {
public:
    // keepAlive is held by reference, so the caller's function must outlive the copy; insert_ and
    // rows_ point at run's statement and the caller's counter and are valid only during run.
    TableCopy(Source& src, Destination& dst, const QString& table, const QStringList& columns, bool rowidTable,
              const std::function<void()>& keepAlive)
        : src_(src), dst_(dst), table_(table), columns_(columns), rowid_(rowidTable), keepAlive_(keepAlive) {}

    bool run(qint64& rows) {
        QStringList quoted, marks;
        for (const QString& c : columns_) {
            quoted << quote(c);
            marks << QStringLiteral("?");
        }
        const QString list = quoted.join(QStringLiteral(", "));
        // With OR IGNORE, a row that collides with a unique key or index already in the new file
        // is dropped instead of failing the table, and it is not counted.
        Statement insert(dst_.handle(), "INSERT OR IGNORE INTO " + quote(table_) + " (" + list + ") VALUES (" +
                                            marks.join(QStringLiteral(", ")) + ")");
        dst_.check(insert.prepareResult(), "insert into " + table_);
        insert_ = &insert;
        rows_ = &rows;
        // Tables WITHOUT ROWID cannot be addressed by row id, so they are read in one pass; a read
        // error there ends the table with the rows already written.
        if (!rowid_) return copyAll(list);

        Statement read(src_.handle(), "SELECT _rowid_, " + list + " FROM " + quote(table_) +
                                          " WHERE _rowid_ >= ? ORDER BY _rowid_");
        // An unpreparable read makes the table incomplete, not the rebuild fatal, so the other
        // tables are still copied.
        if (read.prepareResult() != SQLITE_OK) return false;
        probe_ = std::make_unique<Statement>(
            src_.handle(), "SELECT _rowid_ FROM " + quote(table_) + " WHERE _rowid_ >= ? ORDER BY _rowid_ LIMIT 1");
        constexpr qint64 last = std::numeric_limits<qint64>::max();
        bool complete = true;
        // Starting at the smallest 64-bit value also covers negative row ids.
        qint64 from = std::numeric_limits<qint64>::min();  // the next row id to read
        std::optional<qint64> resumedAt;
        for (;;) {
            sqlite3_bind_int64(read.get(), 1, from);
            int rc;
            bool atEnd = false;
            while ((rc = read.step()) == SQLITE_ROW) {
                const qint64 rowid = sqlite3_column_int64(read.get(), 0);
                write(read.get(), 1);
                // rowid + 1 would overflow after the largest row id, so reaching it ends the scan.
                if (rowid == last) {
                    atEnd = true;
                    break;
                }
                from = rowid + 1;
            }
            // Resetting the read lets the pager drop the page that failed before the probe looks
            // further on.
            read.reset();
            if (atEnd || rc == SQLITE_DONE) break;
            complete = false;
            const std::optional<qint64> next = nextReadable(from);
            if (!next) break;
            // Example: rows 1 to 4 are copied and row 5 fails, so from is 5; the probe finds 5, so
            // the read retries from 5 with resumedAt 5. If it fails again without advancing, from
            // and resumedAt are both 5 and the probe finds 5 again, so row 5 is given up and
            // reading resumes at 6.
            if (resumedAt == *next && *next == from) {
                // The row can be found but not read: it is given up.
                if (*next == last) break;
                from = *next + 1;
            } else {
                from = *next;
            }
            resumedAt = from;
        }
        return complete;
    }

private:
    Source& src_;
    Destination& dst_;
    QString table_;
    QStringList columns_;
    bool rowid_;
    const std::function<void()>& keepAlive_;
    Statement* insert_ = nullptr;
    qint64* rows_ = nullptr;
    std::unique_ptr<Statement> probe_;
    qint64 read_ = 0;

    // Binds the source row's values, from column first onward, straight into the insert, so each
    // value keeps its stored type; the destination's change count tells whether OR IGNORE dropped
    // the row. keepAlive runs once every 4096 rows passed here.
    void write(sqlite3_stmt* row, int first) {
        for (int i = 0; i < int(columns_.size()); ++i)
            sqlite3_bind_value(insert_->get(), i + 1, sqlite3_column_value(row, first + i));
        const int rc = insert_->step();
        insert_->reset();
        dst_.check(rc, "insert into " + table_);
        if (sqlite3_changes(dst_.handle()) > 0) ++*rows_;
        if (keepAlive_ && (++read_ % 4096) == 0) keepAlive_();
    }

    bool copyAll(const QString& list) {
        Statement read(src_.handle(), "SELECT " + list + " FROM " + quote(table_));
        if (read.prepareResult() != SQLITE_OK) return false;
        int rc;
        while ((rc = read.step()) == SQLITE_ROW) write(read.get(), 0);
        return rc == SQLITE_DONE;
    }

    // 1: a row at or after c, 0: none, -1: the way to c is unreadable.
    int seek(qint64 c, qint64* found) {
        sqlite3_bind_int64(probe_->get(), 1, c);
        const int rc = probe_->step();
        if (rc == SQLITE_ROW && found) *found = sqlite3_column_int64(probe_->get(), 0);
        probe_->reset();
        // Only a step error counts as unreadable; finding no row counts as readable.
        return rc == SQLITE_ROW ? 1 : rc == SQLITE_DONE ? 0 : -1;
    }

    // The first row at or after `from` that can be reached: jumps ahead in doubling
    // steps until the way is readable again, then narrows the jump down so that the
    // rows right behind the damage are kept.
    std::optional<qint64> nextReadable(qint64 from) {
        qint64 found = 0;
        const int here = seek(from, &found);
        if (here >= 0) return here == 1 ? std::optional<qint64>(found) : std::nullopt;
        // bad always holds a probe point that failed and good one that did not; doubling finds a
        // good point, then halving shrinks the gap to one.
        qint64 bad = from;
        qint64 good = 0;
        // Example: from 100, with probes failing at 101, 102 and 104 but not at 108, gives bad 104
        // and good 108; halving tries 106 (readable) and 105 (unreadable) and ends with good 106,
        // whose first row is returned.
        for (quint64 gap = 1;; gap *= 2) {
            // Stops once the next jump would pass the largest row id, treating the rest of the
            // table as unreadable.
            if (gap > quint64(std::numeric_limits<qint64>::max()) ||
                from > std::numeric_limits<qint64>::max() - qint64(gap))
                return std::nullopt;
            const qint64 c = from + qint64(gap);
            if (seek(c, nullptr) >= 0) {
                good = c;
                break;
            }
            bad = c;
        }
        while (good - bad > 1) {
            const qint64 mid = bad + (good - bad) / 2;
            if (seek(mid, nullptr) >= 0) good = mid;
            else bad = mid;
        }
        // good was only known to be readable, so the row at or after it is looked up again;
        // finding none ends the scan.
        if (seek(good, &found) != 1) return std::nullopt;
        return found;
    }
};

}  // namespace

SalvageReport salvageDatabase(const QString& source, const QString& sourcePassword, const QString& destination,
                              const QString& destinationPassword, const std::function<void()>& keepAlive) {
    // The source is opened and its key checked before the destination exists, so a wrong password
    // or a missing file creates no new file.
    Source src(source, sourcePassword);
    const QList<SchemaEntry> schema = readSchema(src);
    int userVersion = 0;
    {
        // A user_version that cannot be read stays 0 instead of failing the rebuild.
        Statement st(src.handle(), QStringLiteral("PRAGMA user_version"));
        if (st.prepareResult() == SQLITE_OK && st.step() == SQLITE_ROW) userVersion = sqlite3_column_int(st.get(), 0);
    }

    Destination dst(destination);
    dst.open(destinationPassword);
    SalvageReport report;
    // Tables and indexes exist before any row is copied, so unique indexes already filter
    // colliding rows during the copy.
    dst.exec(QStringLiteral("BEGIN"));
    for (const SchemaEntry& e : schema)
        if (e.type == QLatin1String("table")) dst.exec(e.sql);
    for (const SchemaEntry& e : schema)
        if (e.type == QLatin1String("index")) dst.exec(e.sql);
    dst.exec(QStringLiteral("COMMIT"));

    for (const SchemaEntry& e : schema) {
        if (e.type != QLatin1String("table")) continue;
        ++report.tables;
        const QStringList columns = columnsOf(src, e.name);
        const bool rowidTable = !e.sql.contains(QLatin1String("WITHOUT ROWID"), Qt::CaseInsensitive);
        // Each table is its own transaction, committed even when the table is incomplete, so the
        // rows read before the damage are kept.
        dst.exec(QStringLiteral("BEGIN"));
        TableCopy copy(src, dst, e.name, columns, rowidTable, keepAlive);
        // A table with an unreadable stretch is only listed; the other tables are still copied.
        if (!copy.run(report.rows)) report.damagedTables << e.name;
        dst.exec(QStringLiteral("COMMIT"));
    }

    // Autonumbers go on after the highest number ever given, not the highest kept.
    {
        // sqlite_sequence exists only when some table uses AUTOINCREMENT; when the source cannot
        // read it or the new file lacks it, the counters stay as the copy left them.
        Statement seq(src.handle(), QStringLiteral("SELECT name, seq FROM sqlite_sequence"));
        Statement has(dst.handle(), QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'"));
        if (seq.prepareResult() == SQLITE_OK && has.prepareResult() == SQLITE_OK && has.step() == SQLITE_ROW) {
            Statement update(dst.handle(),
                             QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?1) WHERE name = ?2"));
            Statement insert(dst.handle(), QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?2, ?1)"));
            dst.check(update.prepareResult(), "sqlite_sequence");
            dst.check(insert.prepareResult(), "sqlite_sequence");
            // Both statements take the counter as ?1 and the table name as ?2; the insert runs
            // only when the update changed no row. Example: rows kept up to 40 with a source
            // counter of 57 leave max(40, 57) = 57, so the next autonumber is 58.
            while (seq.step() == SQLITE_ROW) {
                for (Statement* s : {&update, &insert}) {
                    sqlite3_bind_value(s->get(), 1, sqlite3_column_value(seq.get(), 1));
                    sqlite3_bind_value(s->get(), 2, sqlite3_column_value(seq.get(), 0));
                }
                const int rc = update.step();
                update.reset();
                dst.check(rc, "sqlite_sequence");
                if (sqlite3_changes(dst.handle()) == 0) {
                    const int irc = insert.step();
                    insert.reset();
                    dst.check(irc, "sqlite_sequence");
                }
            }
            insert.reset();
        }
    }

    // Triggers and views last, so that none of them acts on the copied rows.
    for (const SchemaEntry& e : schema)
        if (e.type == QLatin1String("view") || e.type == QLatin1String("trigger")) dst.exec(e.sql);
    // Copies the source's user_version so that code reading it finds the same value in the new
    // file.
    dst.exec(QStringLiteral("PRAGMA user_version = %1").arg(userVersion));
    // finish closes and keeps the file; the statements above are already out of scope, so the
    // close is not refused for unfinalized statements.
    dst.finish();
    return report;
}

}  // namespace vx
