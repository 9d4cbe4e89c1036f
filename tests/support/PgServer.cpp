/*
 * Gives each test its own PostgreSQL database and login role on a cluster described by VX_PG_*
 * environment variables. The constructor opens a superuser session on "postgres" and creates a
 * role and a database of the same generated name. The destructor drops both through that session.
 * adminExecute runs statements inside the test database on a second superuser session that opens
 * on first use. run is the shared step that executes SQL and turns a refused statement into
 * std::runtime_error.
 */
#include "PgServer.h"

#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAtomicInt>
#include <QRandomGenerator>
#include <stdexcept>

#include "db/Connection.h"

namespace vx::test {

namespace {

pg_conn* connectAdmin(const QString& database) {
    const QByteArray host = PgServer::host().toUtf8(), port = QByteArray::number(PgServer::port()),
                     user = PgServer::adminUser().toUtf8(),
                     password = PgServer::adminPassword().toUtf8(), db = database.toUtf8();
    const char* keys[] = {"host", "port", "user", "password", "dbname", "connect_timeout", nullptr};
    const char* values[] = {host.constData(), port.constData(), user.constData(),
                            password.constData(), db.constData(), "10", nullptr};
    // PQconnectdbParams returns a connection object even when the connection fails, so its status
    // is checked, and it is finished before throwing.
    pg_conn* conn = PQconnectdbParams(keys, values, 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string msg = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("cannot reach the test cluster as superuser: " + msg);
    }
    // Server notices, such as those from IF EXISTS statements, are discarded.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    return conn;
}

QString escapedLiteral(pg_conn* conn, const QString& s) {
    const QByteArray u = s.toUtf8();
    // PQescapeLiteral returns the string with its surrounding quotes in memory libpq allocates, so
    // it is copied into a QString and freed with PQfreemem.
    char* e = PQescapeLiteral(conn, u.constData(), size_t(u.size()));
    const QString out = QString::fromUtf8(e);
    PQfreemem(e);
    return out;
}

}  // namespace

// An empty VX_PG_PORT counts as not configured.
bool PgServer::configured() { return !qEnvironmentVariableIsEmpty("VX_PG_PORT"); }
bool PgServer::requiredByCi() { return qEnvironmentVariable("CI") == "true"; }

int PgServer::closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

QString PgServer::host() {
    const QString h = qEnvironmentVariable("VX_PG_HOST");
    return h.isEmpty() ? QStringLiteral("127.0.0.1") : h;
}
// qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number.
int PgServer::port() { return qEnvironmentVariableIntValue("VX_PG_PORT"); }
QString PgServer::adminUser() { return qEnvironmentVariable("VX_PG_ADMIN_USER"); }
QString PgServer::adminPassword() { return qEnvironmentVariable("VX_PG_ADMIN_PASSWORD"); }

PgServer::PgServer(const QString& password, const QString& prefix) : password_(password) {
    static QAtomicInt counter;
    // Lower case: the role name is also typed unquoted in statements.
    name_ = QStringLiteral("%1_%2_%3_%4")
                .arg(prefix.toLower())
                .arg(::getpid())
                .arg(counter.fetchAndAddRelaxed(1))
                .arg(QRandomGenerator::global()->bounded(1000000));
    admin_ = connectAdmin("postgres");
    try {
        run(admin_, "CREATE ROLE " + name_ + " LOGIN PASSWORD " + escapedLiteral(admin_, password));
        run(admin_, "CREATE DATABASE " + name_ + " OWNER " + name_);
    } catch (...) {
        // If the role was created but CREATE DATABASE was refused, the role is dropped before the
        // error is rethrown.
        PQexec(admin_, ("DROP ROLE IF EXISTS " + name_).toUtf8().constData());
        PQfinish(admin_);
        throw;
    }
}

PgServer::~PgServer() {
    // The superuser session inside the test database is closed before that database is dropped.
    if (adminDb_) PQfinish(adminDb_);
    auto quiet = [&](const QString& sql) { PQclear(PQexec(admin_, sql.toUtf8().constData())); };
    // The database goes before the role, because PostgreSQL will not drop a role that still owns a
    // database. FORCE ends any sessions still connected to the database.
    quiet("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    quiet("DROP ROLE IF EXISTS " + name_);
    PQfinish(admin_);
}

QString PgServer::dataSource() const { return host() + "," + QString::number(port()); }

QString PgServer::connectionString() const {
    return db::serverConnectionString(dataSource(), name_, password_);
}

void PgServer::run(pg_conn* conn, const QString& sql) {
    PGresult* res = PQexec(conn, sql.toUtf8().constData());
    const ExecStatusType st = PQresultStatus(res);
    // The message belongs to the result, so it is copied before PQclear. TUPLES_OK is also
    // accepted because statements such as the SELECT in terminateConnections return rows.
    const std::string msg = PQresultErrorMessage(res);
    PQclear(res);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw std::runtime_error("test cluster refused [" + sql.toStdString() + "]: " + msg);
}

void PgServer::adminExecute(const QString& sql) {
    if (!adminDb_) adminDb_ = connectAdmin(name_);
    run(adminDb_, sql);
}

void PgServer::terminateConnections() {
    // usename is compared against a quoted literal. The role name is lower case, which matches how
    // the unquoted CREATE ROLE stored it.
    run(admin_, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = " +
                    escapedLiteral(admin_, name_));
}

void PgServer::setConnectionLimit(int n) {
    run(admin_, "ALTER ROLE " + name_ + " CONNECTION LIMIT " + QString::number(n));
}

}  // namespace vx::test
