#pragma once
// ADO-like access to the station and platform databases.
//
// The connection string selects the engine: "Provider=Microsoft.Jet.OLEDB.4.0;Data
// Source=<file>;...;JET OLEDB:DATABASE PASSWORD=<key>;" opens an encrypted SQLCipher
// file; "Provider=sqloledb; Data Source=<host>[,port]; [Failover Partner=<host>[,port];]
// Initial Catalog=<db>; User ID=<user>; Password=<pw>;" opens a PostgreSQL database, on
// whichever of the two servers accepts writes when a failover partner is named. Statements are written in
// the Jet or SQL Server dialect; the engine translates the constructs in use.
// Every value is bound: '?' placeholders with params in order.
//
// Failures throw vx::Error with an ErrorClass.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <future>
#include <memory>
#include <optional>

#include "platform/Error.h"
#include "platform/ServerPolicy.h"

#include "db/Value.h"

namespace vx::db {

enum class Provider { None, Jet, SqlServer };

enum ObjectState { adStateClosed = 0, adStateOpen = 1 };
inline constexpr int adModeUnknown = 0;          // same as share-deny-none
inline constexpr int adModeRead = 1;             // read-only
inline constexpr int adModeReadWrite = 3;
inline constexpr int adModeShareExclusive = 12;  // nobody else may use the file meanwhile
inline constexpr int adModeShareDenyNone = 16;

class Cursor;  // engine-side row source

// Forward-only rows of one statement.
class Recordset {
public:
    Recordset();
    explicit Recordset(std::shared_ptr<Cursor> cursor);

    bool isOpen() const;
    bool eof() const;          // true when there is no current row
    void moveNext();
    void close();

    int fieldCount() const;
    QString fieldName(int i) const;
    Value field(int i) const;
    Value field(const QString& name) const;  // case-insensitive, like the platform
    Value operator[](const QString& name) const { return field(name); }
    Value operator[](const char* name) const { return field(QString::fromUtf8(name)); }

    int recordsAffected() const;  // for statements that change rows

private:
    std::shared_ptr<Cursor> cursor_;
};

class Engine;  // SQLCipher or PostgreSQL

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setConnectionString(const QString& s);
    QString connectionString() const;
    void setMode(int mode);
    int mode() const;
    void setConnectionTimeout(int seconds);  // 0: the engine's default
    int connectionTimeout() const;
    // The open returns once the file and its key are accepted; the engine's whole
    // integrity check then runs on a worker. The first statement waits for it, and a
    // damaged file fails there with the open's error and closes the connection.
    void setDeferredIntegrityCheck(bool deferred);
    // The servers a server connection may reach and how (TLS, channel binding); without
    // one, the process's settings decide. A tool working for another installation passes
    // that installation's.
    void setServerPolicy(std::optional<ServerPolicy> policy);
    // For a file that many workstations share: the whole check runs only when the file's
    // record says it is due, or after a workstation ended inside a transaction on it.
    void setDailyIntegrityCheck(bool daily);

    Provider provider() const;  // from the connection string

    void open();  // throws vx::Error; opening an open connection is an error
    int state() const;
    bool isOpen() const { return state() != adStateClosed; }
    void close();  // closing a closed connection does nothing; a background open is dropped

    // Starts opening with the present string, mode and time-out on a worker thread and
    // returns at once, so that a slow server connect overlaps other work. The next
    // open() with the same settings waits for it and takes its result (its failure is
    // thrown there); an open() with other settings drops it and opens anew.
    void beginOpen();
    bool isOpening() const { return pending_.valid(); }
    // False while a background open is still under way after waiting up to ms for it.
    bool openFinished(int ms) const;

    // False while a deferred integrity check is still running after waiting up to ms.
    bool integrityCheckFinished(int ms) const;
    // Waits for a deferred integrity check; a failed one closes the connection and
    // throws its error (once: later calls find the connection closed).
    void confirmIntegrity();

    Recordset execute(const QString& sql, const QVariantList& params = {});
    // The last failure of a statement since the open that the file itself caused (found
    // damaged, or held by another process beyond the time-out), if any.
    const std::optional<vx::Error>& fileFailure() const { return fileFailure_; }

    void beginTrans();
    void commitTrans();
    void rollbackTrans();

    // The engine, for the few operations that are engine-specific (export, rekey).
    Engine* engine() const;

private:
    QString connectionString_;
    int mode_ = 0;
    int timeout_ = 0;
    std::unique_ptr<Engine> engine_;

    bool deferIntegrity_ = false;
    std::optional<ServerPolicy> serverPolicy_;
    bool dailyIntegrity_ = false;

    struct Settings {
        QString connectionString;
        int mode = 0;
        int timeout = 0;
        bool deferIntegrity = false;
        std::optional<ServerPolicy> serverPolicy;
        bool dailyIntegrity = false;
        bool operator==(const Settings&) const = default;
    };
    Settings settings() const {
        return {connectionString_, mode_, timeout_, deferIntegrity_, serverPolicy_, dailyIntegrity_};
    }
    static std::unique_ptr<Engine> openEngine(const Settings& s);
    void dropPendingOpen();
    void startIntegrityCheck();
    void waitIntegrityCheck();
    void finishIntegrityCheck(bool report);
    std::future<std::unique_ptr<Engine>> pending_;
    Settings pendingSettings_;
    std::future<void> integrity_;
    std::optional<vx::Error> fileFailure_;
};

namespace fault {
// Makes the nth statement from now (1: the next one) that runs on a connection whose
// string contains `onConnection` (any connection when empty) fail with `error`, before
// it reaches the engine: the failure paths a damaged file cannot reach. Process-wide;
// nth = 0 ends it. Returns how many statements the last arming counted.
void failStatement(int nth, const vx::Error& error, const QString& onConnection = {});
int statementsCounted();
// Makes the nth commit from now on a matching connection take effect and then fail as
// a lost line (connection closed, Unreachable): the answer that never came back.
void loseCommitAnswer(int nth, const QString& onConnection = {});
}  // namespace fault

// One database server of a connection string; port 0 stands for the default.
struct ServerAddress {
    QString host;
    int port = 0;
    bool operator==(const ServerAddress&) const = default;

    // "host[,port]"; a port that is not a number from 1 to 65535 reads as 0.
    static ServerAddress parse(const QString& dataSource);
};

// Parsed connection string: keys upper-cased, values trimmed.
struct ConnectionString {
    Provider provider = Provider::None;
    QString dataSource;        // file path, or host[,port]
    QString failoverPartner;   // server strings: the standby's host[,port], or empty
    QString initialCatalog;
    QString userId;
    QString password;          // "JET OLEDB:DATABASE PASSWORD" or "Password"

    // Keys are case-insensitive, blanks around keys and values are ignored, a value
    // holding ';' must be enclosed in '"' (a doubled '"' inside stands for one).
    // An unknown or missing provider parses as Provider::None (open then fails).
    static ConnectionString parse(const QString& s);

    // Server strings: the host part of dataSource and the port after ',' (0: default).
    QString host() const;
    int port() const;
    // The servers to try, in order: the data source, then the failover partner if any.
    QList<ServerAddress> servers() const;
};

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<path>;Persist Security Info=False;
// JET OLEDB:DATABASE PASSWORD=<password>;"
QString jetConnectionString(const QString& path, const QString& password);

// "Provider=sqloledb; Data Source=<host>; Initial Catalog=<catalog>; User ID=<catalog>;
// Password=<password>;" -- the catalog is also the login. host may carry ",port". A
// failover partner goes in as "Failover Partner=<partner>; " after the data source.
QString serverConnectionString(const QString& host, const QString& catalog,
                               const QString& password, const QString& failoverPartner = {});

// host, or "host,port" when port is given and not the server's default (5432).
QString serverDataSource(const QString& host, int port);

}  // namespace vx::db
