/*
 * Runs the system's SQL Server-dialect statements on a PostgreSQL server through libpq, which is
 * loaded on first use and reached only through the function table that pq() fills. open() checks
 * every route against the server policy, then connects with explicit TLS, time-out and session
 * settings. execute() translates each statement, binds its values as text or bytes, and turns the
 * result into a Cursor of converted values. Transactions nest as a depth counter mapped to BEGIN
 * and numbered savepoints, each statement inside one getting its own savepoint. Failures are
 * sorted into the platform's error numbers and classes by SQLSTATE or message words.
 */
#include "db/PgEngine.h"

#include <libpq-fe.h>

#include <QDateTime>
#include <QFile>
#include <cstdlib>
#include <vector>

#include "db/Cursor.h"
#include "db/DbError.h"
#include "db/Dialect.h"
#include "db/OleDate.h"
#include "db/ServerRoute.h"
#include "platform/LazyLibrary.h"
#include "platform/ServerPolicy.h"
#include "platform/Settings.h"

namespace vx::db {

namespace {

// Type OIDs of the built-in types (pg_type.h).
enum Oid_ : unsigned {
    // Only these OIDs get a typed conversion in convert(); a column of any other type comes back
    // as text.
    BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, OidOid = 26,
    Float4Oid = 700, Float8Oid = 701, DateOid = 1082, TimeOid = 1083, TimestampOid = 1114,
    TimestampTzOid = 1184, NumericOid = 1700,
};

// The client library is loaded when the first server database is opened.
#define VX_PQ_FUNCTIONS(X) \
    X(PQclear) X(PQcmdStatus) X(PQcmdTuples) X(PQconnectdbParams) X(PQerrorMessage) X(PQexec) \
    X(PQexecParams) X(PQfinish) X(PQfname) X(PQfreemem) X(PQftype) X(PQgetisnull) X(PQgetlength) \
    X(PQgetvalue) X(PQnfields) X(PQntuples) X(PQresultErrorField) X(PQresultStatus) \
    X(PQsetNoticeProcessor) X(PQstatus) X(PQtransactionStatus) X(PQunescapeBytea)

// Holds one function pointer per name in VX_PQ_FUNCTIONS, each typed from libpq's own declaration
// so calls through it are type-checked; forEach hands every pointer together with its name as
// text, so the table can be filled by symbol name.
struct Pq {
#define VX_DECLARE(f) decltype(&::f) f = nullptr;
    VX_PQ_FUNCTIONS(VX_DECLARE)
#undef VX_DECLARE
    template <typename Visit>
    void forEach(Visit&& visit) {
#define VX_VISIT(f) visit(f, #f);
        VX_PQ_FUNCTIONS(VX_VISIT)
#undef VX_VISIT
    }
};

// The library is loaded and the table resolved once, on the first call, through static
// initialisation; resolved keeps that outcome, so after a failed resolution every later call fails
// again with the loader's error instead of handing out a partly filled table.
const Pq& pq() {
    static LazyLibrary library("libpq.so.5");
    static Pq table;
    static const bool resolved = resolveAll(library, table);
    if (!resolved)
        fail(3706, "Provider cannot be found. It may not be properly installed. (" + library.error() + ")");
    return table;
}

// Installed as the connection's notice processor, so server notices are dropped instead of going
// to libpq's default output.
void ignoreNotice(void*, const char*) {}

// libpq messages may be null and usually end in a newline; null becomes an empty string and the
// rest is trimmed.
QString serverText(const char* msg) { return QString::fromUtf8(msg ? msg : "").trimmed(); }

// Case-insensitive substring test: true on the first part found, false when none matches.
bool containsAny(const QString& text, std::initializer_list<const char*> parts) {
    for (const char* p : parts)
        if (text.contains(QLatin1String(p), Qt::CaseInsensitive)) return true;
    return false;
}

// Connection refusals. Only the server knows why a login failed; its words (English
// or Spanish messages) are all libpq passes on.
[[noreturn]] void raiseConnectFailure(const QString& host, const QString& user, const QString& msg,
                                      const ServerTls& tls) {
    // Checked before the login words: "root certificate file ... does not exist" is no
    // refused login. libpq gives up before the startup message, so the server never
    // saw the user name or the password.
    if (tls.verify && containsAny(msg, {"certificate", "SSL error", "SSL SYSCALL", "does not support SSL",
                                        "SSL connection has been closed", "certificado"}))
        fail(dberr::ServerUnreachable,
             "No se pudo verificar la identidad del servidor de bases de datos '" + host +
                 "' (TLS verify-full, autoridades de " + tls.caFile +
                 "); no se le envió el usuario ni la contraseña. (PostgreSQL: " + msg + ")",
             ErrorClass::Unreachable);
    // Tried after the TLS check and before the capacity words, so a message matching several lists
    // takes the first class; anything unrecognised falls through to unreachable.
    if (containsAny(msg, {"password authentication failed", "authentication failed",
                          "no password supplied", "password is required", "does not exist",
                          "no pg_hba.conf entry", "autentificación", "autenticación",
                          "no existe", "28P01", "28000", "3D000"}))
        fail(dberr::LoginFailed, "Login failed for user '" + user + "'. (PostgreSQL: " + msg + ")",
             ErrorClass::LoginFailed);
    if (containsAny(msg, {"too many clients", "too many connections", "connection slots",
                          "demasiados clientes", "53300"}))
        fail(dberr::ResourcesExceeded,
             "The database server '" + host + "' accepts no more connections. (PostgreSQL: " +
                 msg + ")",
             ErrorClass::TooManyUsers);
    fail(dberr::ServerUnreachable,
         "The database server '" + host + "' does not answer or refused the connection. "
         "(PostgreSQL: " + msg + ")",
         ErrorClass::Unreachable);
}

// The SQLSTATE and primary message come from the result; with no result or no primary message the
// connection's own message is used. The SQL shown is whatever the caller passes, which from
// execute() is the untranslated statement.
[[noreturn]] void raiseStatementFailure(pg_conn* conn, const PGresult* res, const QString& host,
                                        const QString& sql) {
    const QString state = QString::fromLatin1(res ? pq().PQresultErrorField(res, PG_DIAG_SQLSTATE) : "");
    QString msg = serverText(res ? pq().PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr);
    if (msg.isEmpty()) msg = serverText(pq().PQerrorMessage(conn));
    const QString text = msg + " (PostgreSQL " + (state.isEmpty() ? QStringLiteral("-") : state) +
                         ") [" + sql + "]";
    // A broken connection is tested first, so a lost link is reported as unreachable whatever its
    // code; the later checks go from specific codes down to the catch-all StatementFailed.
    if (pq().PQstatus(conn) == CONNECTION_BAD || state.startsWith("08") || state.startsWith("57P"))
        fail(dberr::ServerUnreachable,
             "The connection to the database server '" + host + "' was lost. " + text,
             ErrorClass::Unreachable);
    if (state.startsWith("28")) fail(dberr::LoginFailed, text, ErrorClass::LoginFailed);
    if (state == "53300") fail(dberr::ResourcesExceeded, text, ErrorClass::TooManyUsers);
    if (state == "55P03" || state == "40P01" || state == "55006")
        fail(dberr::FileInUse, text, ErrorClass::Locked);
    if (state == "25006") fail(dberr::ReadOnly, text, ErrorClass::ReadOnlyFolder);
    if (state.startsWith("XX00")) fail(dberr::Unrecognized, text, ErrorClass::Damaged);
    if (state == "53100" || state == "58030") fail(dberr::DiskOrNetwork, text, ErrorClass::InvalidPath);
    fail(dberr::StatementFailed, text, ErrorClass::Other);
}

// Parses libpq's text form of timestamp and timestamptz. Example: "2024-01-31
// 13:45:10.123456+05:30" splits at index 26 into the zone "+05:30", the fraction is cut to ".123",
// and the offset of 19800 seconds is set before the value is moved to local time.
QDateTime parseTimestamp(QString s, bool withZone) {
    // "2024-01-31 13:45:10.123456[+01]" -> milliseconds precision
    QString zone;
    if (withZone) {
        const qsizetype z = std::max(s.lastIndexOf('+'), s.lastIndexOf('-'));
        // z > 10 skips the dashes of the date itself (at 4 and 7), so a value without an offset is
        // never cut, while a negative offset such as "-03" after the time is still found.
        if (z > 10) {
            zone = s.mid(z);
            s.truncate(z);
        }
    }
    const qsizetype dot = s.indexOf('.');
    // Keeps exactly three fraction digits for the zzz format: ".123456" becomes ".123" and ".5" is
    // padded to ".500", read as 500 ms.
    if (dot >= 0) s = s.left(dot + 4).leftJustified(dot + 4, '0');
    QDateTime dt = QDateTime::fromString(s, dot >= 0 ? "yyyy-MM-dd HH:mm:ss.zzz" : "yyyy-MM-dd HH:mm:ss");
    if (!dt.isValid() || zone.isEmpty()) return dt;
    // Offsets come as +HH, +HH:MM or +HH:MM:SS.
    const int sign = zone.startsWith('-') ? -1 : 1;
    const QStringList parts = zone.mid(1).split(':');
    int seconds = 0;
    const int factors[] = {3600, 60, 1};
    // Each part is scaled by its position: "+05:30" gives 5*3600 + 30*60 = 19800 seconds; a
    // missing minutes or seconds part adds nothing.
    for (int i = 0; i < parts.size() && i < 3; ++i) seconds += parts[i].toInt() * factors[i];
    dt.setOffsetFromUtc(sign * seconds);
    return dt.toLocalTime();
}

// Converts one non-null text-format value by its column type; a value that fails to parse comes
// back as its original text instead of an invalid variant.
QVariant convert(const char* raw, int length, unsigned type) {
    const QString s = QString::fromUtf8(raw, length);
    switch (type) {
    // libpq's text form of boolean is "t" or "f", so anything else reads as false.
    case BoolOid: return QVariant(s == "t");
    case Int2Oid:
    case Int4Oid: return QVariant(s.toInt());
    // bigint and oid values that fit in an int come back as int, larger ones as qint64: 42 is an
    // int, 3000000000 a qint64.
    case Int8Oid:
    case OidOid: {
        const qint64 v = s.toLongLong();
        if (v >= INT_MIN && v <= INT_MAX) return QVariant(int(v));
        return QVariant(v);
    }
    case Float4Oid:
    case Float8Oid:
    case NumericOid: {
        bool ok = false;
        const double d = s.toDouble(&ok);
        return ok ? QVariant(d) : QVariant(s);  // NaN, Infinity stay text
    }
    case DateOid: {
        const QDate d = QDate::fromString(s, "yyyy-MM-dd");
        return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(s);
    }
    // The format is chosen by length: "13:45:10" has 8 characters, and left(12) keeps
    // "HH:mm:ss.zzz" from longer text. A bare time is placed on the zero date, as the
    // Access-format files keep times.
    case TimeOid: {
        const QTime t = QTime::fromString(s.left(12), s.size() > 8 ? "HH:mm:ss.zzz" : "HH:mm:ss");
        return t.isValid() ? QVariant(QDateTime(oleZeroDate().date(), t)) : QVariant(s);
    }
    case TimestampOid:
    case TimestampTzOid: {
        const QDateTime dt = parseTimestamp(s, type == TimestampTzOid);
        return dt.isValid() ? QVariant(dt) : QVariant(s);
    }
    // The text is bytea's escaped form; PQunescapeBytea allocates the decoded bytes, which are
    // copied into a QByteArray and released with PQfreemem. If decoding fails the escaped text is
    // returned.
    case ByteaOid: {
        size_t n = 0;
        unsigned char* bytes = pq().PQunescapeBytea(reinterpret_cast<const unsigned char*>(raw), &n);
        if (!bytes) return QVariant(s);
        QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(n));
        pq().PQfreemem(bytes);
        return out;
    }
    default: return s;
    }
}

// A bound value as libpq text (or binary for bytes); null stays null.
struct Param {
    // Owns the bytes sent for the value, so the pointers execute() hands to libpq stay valid
    // during the call.
    QByteArray data;
    bool null = false;
    // Set only for QByteArray values, which travel in libpq's binary format typed as bytea.
    bool binary = false;
};

// Null and invalid variants become SQL NULL. Booleans go as "1"/"0" to fit the smallint Yes/No
// columns; doubles use 17 significant digits so the text parses back to the same double;
// date-times are moved to local wall-clock time and sent to the millisecond. Anything else goes as
// its string form in UTF-8.
Param toParam(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return {{}, true, false};
    switch (v.typeId()) {
    case QMetaType::Bool: return {v.toBool() ? "1" : "0"};
    case QMetaType::Double:
    case QMetaType::Float: return {QByteArray::number(v.toDouble(), 'g', 17)};
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        const QDateTime local = dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
        return {local.toString("yyyy-MM-dd HH:mm:ss.zzz").toLatin1()};
    }
    case QMetaType::QDate: return {v.toDate().toString("yyyy-MM-dd").toLatin1()};
    case QMetaType::QTime: return {v.toTime().toString("HH:mm:ss.zzz").toLatin1()};
    case QMetaType::QByteArray: return {v.toByteArray(), false, true};
    default: return {v.toString().toUtf8()};
    }
}

}  // namespace

PgEngine::PgEngine() = default;

PgEngine::~PgEngine() { close(); }

void PgEngine::open(const ConnectionString& cs, const OpenOptions& options) {
    // Reopening drops any earlier connection and its transaction depth first.
    close();
    // A failover pair goes to libpq as a host list: it tries the hosts in order, checks each
    // one's certificate against that host's own name, and with read-write passes over a
    // standby, so the login lands on whichever server is the primary now.
    const QList<ServerAddress> servers = cs.servers();
    QStringList hostNames, ports;
    for (const ServerAddress& s : servers) {
        hostNames << s.host;
        // Ports stay in step with hostNames, one per server, so libpq pairs the nth port with the
        // nth host; a port of 0 or less takes 5432.
        ports << QString::number(s.port > 0 ? s.port : defaultPort);
    }
    host_ = hostNames.join(QStringLiteral(", "));
    user_ = cs.userId;
    ServerPolicy policy;
    // A policy given in the options wins; otherwise it is read from the settings, and a settings
    // problem refuses the connection before any network traffic.
    if (options.serverPolicy) {
        policy = *options.serverPolicy;
    } else if (QString problem; !serverPolicy(Settings::instance(), &policy, &problem)) {
        fail(dberr::ServerUnreachable,
             "No se intentó la conexión con el servidor de bases de datos '" + host_ + "': " + problem,
             ErrorClass::Unreachable);
    }
    // Every server connection passes here: a route that is not an allowed TCP server
    // ends before libpq sees it, the failover partner's as well.
    allowedRoute(cs.dataSource, policy);
    // Each failover member is checked in the "host,port" or bare-host form of a Data Source, so
    // one refused member stops the whole open.
    for (const ServerAddress& s : servers)
        allowedRoute(s.port > 0 ? s.host + ',' + QString::number(s.port) : s.host, policy);
    const ServerTls& tls = policy.tls;
    // libpq waits at least two seconds (for each host).
    const int timeout = std::max(2, options.timeoutSeconds > 0 ? options.timeoutSeconds
                                                                : defaultConnectTimeoutSeconds);
    // These QByteArrays own the text that values[] points to, so they must outlive
    // PQconnectdbParams. An empty Initial Catalog connects to the database named like the user.
    const QByteArray host = hostNames.join(',').toUtf8(), portText = ports.join(',').toUtf8(),
                     db = (cs.initialCatalog.isEmpty() ? cs.userId : cs.initialCatalog).toUtf8(),
                     user = cs.userId.toUtf8(), password = cs.password.toUtf8(),
                     timeoutText = QByteArray::number(timeout);
    // A single server is taken as it is, as it always was.
    const char* sessionAttrs = servers.size() > 1 ? "read-write" : "any";
    // A locked row or table waits as long as a connection may take, then fails as
    // Locked instead of freezing the window.
    const QByteArray sessionOptions =
        "-c DateStyle=ISO,DMY -c lock_timeout=" + QByteArray::number(timeout * 1000);
    const QByteArray caFile = QFile::encodeName(tls.caFile);
    // Mode and authorities are given explicitly, so that no PGSSLMODE or
    // ~/.postgresql/root.crt of the user's account decides what is trusted. GSS
    // encryption is left out: it would be tried before TLS and has no place here.
    // Channel binding ties the SCRAM login to this TLS session; "require" refuses a
    // server (or a pooler) that does not offer it.
    const char* keys[] = {"host",     "port",            "dbname",           "user",
                          "password", "connect_timeout", "application_name", "client_encoding",
                          "options",  "sslmode",         "sslrootcert",      "gssencmode",
                          "sslsni",   "target_session_attrs", "channel_binding", nullptr};
    // values[] pairs with keys[] by position and both end in nullptr; the final 0 keeps dbname
    // from being expanded as a connection string. Without verification TLS is disabled and no
    // authority file is named.
    const char* values[] = {host.constData(),     portText.constData(), db.constData(),
                            user.constData(),     password.constData(), timeoutText.constData(),
                            "veltrano-launcher",  "UTF8",               sessionOptions.constData(),
                            tls.verify ? "verify-full" : "disable",
                            tls.verify ? caFile.constData() : "",
                            "disable",            "1",                  sessionAttrs,
                            policy.requireChannelBinding ? "require" : "prefer", nullptr};
    pg_conn* conn = pq().PQconnectdbParams(keys, values, 0);
    if (!conn) fail(dberr::ProviderFailed, "Out of memory while connecting to the database server.");
    // The message is read before PQfinish because it belongs to the connection that PQfinish
    // frees.
    if (pq().PQstatus(conn) != CONNECTION_OK) {
        const QString msg = serverText(pq().PQerrorMessage(conn));
        pq().PQfinish(conn);
        raiseConnectFailure(host_, user_, msg, tls);
    }
    // conn_ is set only after a successful login, so isOpen() stays false after any failure above.
    pq().PQsetNoticeProcessor(conn, ignoreNotice, nullptr);
    conn_ = conn;
}

void PgEngine::close() {
    if (!conn_) return;
    pq().PQfinish(conn_);  // the server rolls back what was left open
    conn_ = nullptr;
    // No transaction survives the closed connection, so the depth starts again at zero.
    depth_ = 0;
}

std::shared_ptr<Cursor> PgEngine::execute(const QString& sql, const QVariantList& params) {
    if (!conn_) fail(dberr::ObjectClosed, "Operation is not allowed when the object is closed.");
    // The caller's value count must equal the translation's placeholder count: two placeholders
    // with one value fail before anything is sent.
    const dialect::Translation tr = dialect::sqlServerToPostgres(sql);
    if (params.size() != tr.placeholders)
        fail(3001, QStringLiteral("The statement has %1 placeholders but %2 values were given.")
                       .arg(tr.placeholders)
                       .arg(params.size()));
    // bound keeps every Param alive while values[] points into their data.
    std::vector<Param> bound;
    bound.reserve(size_t(params.size()));
    for (const QVariant& v : params) bound.push_back(toParam(v));
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    std::vector<unsigned> types;
    for (const Param& p : bound) {
        values.push_back(p.null ? nullptr : p.data.constData());
        lengths.push_back(int(p.data.size()));
        formats.push_back(p.binary ? 1 : 0);
        types.push_back(p.binary ? unsigned(ByteaOid) : 0u);  // 0: the server infers the type
    }
    const QByteArray text = tr.sql.toUtf8();
    // Inside a transaction a failed statement must undo only itself, as on the
    // platform's server; PostgreSQL would otherwise abort the whole transaction.
    if (depth_ > 0) run(QStringLiteral("SAVEPOINT vx_statement"));
    // The final 0 asks for text-format results, the form convert() parses.
    PGresult* res = pq().PQexecParams(conn_, text.constData(), int(bound.size()),
                                 types.empty() ? nullptr : types.data(),
                                 values.empty() ? nullptr : values.data(),
                                 lengths.empty() ? nullptr : lengths.data(),
                                 formats.empty() ? nullptr : formats.data(), 0);
    // Frees the result on every way out, including the throws below.
    struct Clear {
        PGresult* r;
        ~Clear() { pq().PQclear(r); }
    } clear{res};
    const ExecStatusType status = res ? pq().PQresultStatus(res) : PGRES_FATAL_ERROR;
    // The statement's savepoint is released on success and rolled back on failure before any error
    // is raised, so the enclosing transaction stays usable; on a broken connection neither is
    // tried.
    if (depth_ > 0 && pq().PQstatus(conn_) == CONNECTION_OK) {
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            run(QStringLiteral("RELEASE SAVEPOINT vx_statement"));
        else
            run(QStringLiteral("ROLLBACK TO SAVEPOINT vx_statement"));
    }
    // A statement without rows yields an empty cursor whose affected count comes from the command
    // tag; an empty tag gives -1.
    if (status == PGRES_COMMAND_OK) {
        const char* n = pq().PQcmdTuples(res);
        return std::make_shared<Cursor>(QStringList{}, QList<QVector<QVariant>>{},
                                        n && *n ? std::atoi(n) : -1);
    }
    if (status != PGRES_TUPLES_OK) raiseStatementFailure(conn_, res, host_, sql);

    // Column types are read once so each cell is converted by its own column's OID; NULL cells
    // stay default QVariants.
    const int columns = pq().PQnfields(res);
    const int count = pq().PQntuples(res);
    QStringList names;
    std::vector<unsigned> columnTypes;
    for (int c = 0; c < columns; ++c) {
        names << QString::fromUtf8(pq().PQfname(res, c));
        columnTypes.push_back(pq().PQftype(res, c));
    }
    QList<QVector<QVariant>> rows;
    rows.reserve(count);
    for (int r = 0; r < count; ++r) {
        QVector<QVariant> row(columns);
        for (int c = 0; c < columns; ++c)
            if (!pq().PQgetisnull(res, r, c))
                row[c] = convert(pq().PQgetvalue(res, r, c), pq().PQgetlength(res, r, c), columnTypes[size_t(c)]);
        rows.append(std::move(row));
    }
    const char* n = pq().PQcmdTuples(res);  // INSERT ... RETURNING also reports its rows
    return std::make_shared<Cursor>(std::move(names), std::move(rows), n && *n ? std::atoi(n) : -1);
}

// Sends the text untranslated and without parameters, and accepts only a command result, so a
// statement that returns rows also counts as a failure.
void PgEngine::run(const QString& sql) {
    if (!conn_) fail(dberr::ObjectClosed, "Operation is not allowed when the object is closed.");
    PGresult* res = pq().PQexec(conn_, sql.toUtf8().constData());
    bool ok = res && pq().PQresultStatus(res) == PGRES_COMMAND_OK;
    // COMMIT of a transaction the server already aborted answers "ROLLBACK": the work
    // is gone, which must not pass for success.
    if (ok && sql == QLatin1String("COMMIT") && qstrcmp(pq().PQcmdStatus(res), "ROLLBACK") == 0) {
        // Cleared by hand before fail() throws, since this path has no guard.
        pq().PQclear(res);
        fail(dberr::ProviderFailed,
             "The transaction was rolled back by the database server '" + host_ + "'.");
    }
    if (!ok) {
        // The guard frees the result as raiseStatementFailure throws, after the error fields have
        // been read from it.
        struct Clear {
            PGresult* r;
            ~Clear() { pq().PQclear(r); }
        } clear{res};
        raiseStatementFailure(conn_, res, host_, sql);
    }
    pq().PQclear(res);
}

void PgEngine::beginTransaction() {
    // Depth 0 starts the transaction; deeper levels are savepoints named by the depth before the
    // increment, so the second begin creates vx_1.
    run(depth_ == 0 ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT vx_%1").arg(depth_));
    ++depth_;
}

void PgEngine::commitTransaction() {
    if (depth_ == 0) fail(dberr::ProviderFailed, "No transaction is active.");
    try {
        // At depth 1 this ends the transaction; deeper, it releases the savepoint begun for that
        // level: at depth 2 it releases vx_1.
        run(depth_ == 1 ? QStringLiteral("COMMIT")
                        : QStringLiteral("RELEASE SAVEPOINT vx_%1").arg(depth_ - 1));
    } catch (...) {
        // When the server no longer holds a transaction (idle, or unknown after a lost link),
        // depth_ goes to 0 so inTransaction() matches the server; otherwise it is kept so the
        // caller can roll back.
        if (!conn_ || pq().PQtransactionStatus(conn_) == PQTRANS_IDLE ||
            pq().PQtransactionStatus(conn_) == PQTRANS_UNKNOWN)
            depth_ = 0;
        throw;
    }
    --depth_;
}

void PgEngine::rollbackTransaction() {
    if (depth_ == 0) fail(dberr::ProviderFailed, "No transaction is active.");
    // The depth drops before anything runs, so the level counts as ended even if the rollback
    // throws. Below the top the savepoint is undone and then released, leaving the outer level
    // open: at depth 2, vx_1 is rolled back and released.
    --depth_;
    if (depth_ == 0) {
        run(QStringLiteral("ROLLBACK"));
    } else {
        run(QStringLiteral("ROLLBACK TO SAVEPOINT vx_%1").arg(depth_));
        run(QStringLiteral("RELEASE SAVEPOINT vx_%1").arg(depth_));
    }
}

QStringList PgEngine::tables() {
    // Goes through execute() and its translation; only base tables of the current schema are
    // listed, sorted by name.
    auto c = execute("SELECT table_name FROM information_schema.tables WHERE table_schema = "
                     "current_schema() AND table_type = 'BASE TABLE' ORDER BY table_name",
                     {});
    QStringList out;
    for (; !c->atEnd(); c->next()) out << c->at(0).toString();
    return out;
}

QList<ColumnInfo> PgEngine::columns(const QString& table) {
    // The table is matched case-insensitively through the one placeholder, columns keep their
    // declared order, and pk is true for columns in the table's primary key.
    auto c = execute(
        "SELECT c.column_name, c.data_type, c.is_nullable, "
        "EXISTS (SELECT 1 FROM information_schema.table_constraints t "
        "JOIN information_schema.key_column_usage k ON k.constraint_name = t.constraint_name "
        "AND k.table_schema = t.table_schema AND k.table_name = t.table_name "
        "WHERE t.constraint_type = 'PRIMARY KEY' AND t.table_schema = c.table_schema "
        "AND t.table_name = c.table_name AND k.column_name = c.column_name) AS pk "
        "FROM information_schema.columns c WHERE c.table_schema = current_schema() "
        "AND lower(c.table_name) = lower(?) ORDER BY c.ordinal_position",
        {table});
    QList<ColumnInfo> out;
    for (; !c->atEnd(); c->next())
        out.append({c->at(0).toString(), c->at(1).toString(), c->at(2).toString() == "NO",
                    c->at(3).toBool()});
    return out;
}

}  // namespace vx::db
