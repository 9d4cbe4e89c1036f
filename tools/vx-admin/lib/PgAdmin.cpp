/*
 * Opens one libpq session in the constructor, after checking the port, TLS mode, host and channel
 * binding, and keeps it until destruction. Every later call runs on that session. Existence checks
 * pass names as bound parameters. Statements that must name a database or role build SQL from a
 * name first checked by isValidDatabaseName and then quoted by the server's identifier escaping.
 * createLoginDatabase creates the role, then the database, then closes public access, and undoes
 * both on failure; dropLoginDatabase removes the database before the role that owns it.
 */
#include "PgAdmin.h"

#include <libpq-fe.h>

#include <QFile>
#include <QRegularExpression>

#include "platform/ServerPolicy.h"
#include "platform/Settings.h"

#include "AdminError.h"

namespace vxadmin {

namespace {

// libpq messages end with a newline; trimming lets them sit at the end of the AdminError
// sentences.
QString serverMessage(pg_conn* conn) { return QString::fromUtf8(PQerrorMessage(conn)).trimmed(); }

}  // namespace

PgAdminOptions PgAdminOptions::fromEnvironment() {
    PgAdminOptions o;
    o.host = qEnvironmentVariable("VX_PG_HOST", QStringLiteral("127.0.0.1"));
    // An unset or empty VX_PG_PORT gives 5432; a non-numeric value reads as 0, which the
    // constructor then refuses.
    o.port = qEnvironmentVariableIsEmpty("VX_PG_PORT") ? 5432 : qEnvironmentVariableIntValue("VX_PG_PORT");
    o.user = qEnvironmentVariable("VX_PG_ADMIN_USER", QStringLiteral("postgres"));
    o.password = qEnvironmentVariable("VX_PG_ADMIN_PASSWORD");
    o.tlsMode = qEnvironmentVariable("VX_PG_TLS_MODE", QStringLiteral("verify-full"));
    o.caFile = qEnvironmentVariable("VX_PG_CA_FILE");
    o.channelBinding = qEnvironmentVariable("VX_PG_CHANNEL_BINDING", QStringLiteral("prefer"));
    return o;
}

// Example: "inst_01" passes; "1abc" fails on its first character, "Inst" fails on upper case, and
// a 64-character name exceeds the 1 + 62 bound. "pg_x" matches the pattern but is refused by the
// prefix test.
bool isValidDatabaseName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    return pattern.match(name).hasMatch() && !name.startsWith(QLatin1String("pg_"));
}

PgAdmin::PgAdmin(const PgAdminOptions& options) : options_(options) {
    if (options_.port <= 0 || options_.port > 65535) throw AdminError("puerto del servidor no válido");
    // Trimmed and lower-cased first, so "Verify-Full " is accepted while any other mode, such as
    // "require", is refused.
    const QString mode = options_.tlsMode.trimmed().toLower();
    if (mode != QLatin1String("verify-full") && mode != QLatin1String("disable"))
        throw AdminError("modo TLS no válido: '" + options_.tlsMode + "' (verify-full o disable)");
    const bool verify = mode == QLatin1String("verify-full");
    // Like the launcher: a TCP server only, never a socket folder where anyone may listen.
    if (!vx::isServerHostName(options_.host))
        throw AdminError("servidor de bases de datos no válido: '" + options_.host +
                         "' (se espera un nombre o una dirección TCP)");
    const QString binding = options_.channelBinding.trimmed().toLower();
    if (binding != QLatin1String("prefer") && binding != QLatin1String("require"))
        throw AdminError("channel binding no válido: '" + options_.channelBinding + "' (prefer o require)");
    // The superuser password goes only to a server that proved who it is.
    const QByteArray host = options_.host.toUtf8(), port = QByteArray::number(options_.port),
                     user = options_.user.toUtf8(), password = options_.password.toUtf8(),
                     channelBinding = binding.toLatin1(),
                     rootCert = QFile::encodeName(options_.caFile.isEmpty() ? QString::fromLatin1(vx::SystemCaBundle)
                                                                            : options_.caFile);
    // Parallel null-terminated arrays for PQconnectdbParams. Each value points into a QByteArray
    // above that outlives the call. A null value leaves that key unset, so an empty password is
    // not sent and no root certificate is named when TLS is disabled.
    const char* keys[] = {"host", "port", "user", "password", "dbname", "connect_timeout", "application_name",
                          "sslmode", "sslrootcert", "gssencmode", "channel_binding", nullptr};
    const char* values[] = {host.constData(), port.constData(), user.constData(),
                            password.isEmpty() ? nullptr : password.constData(), "postgres", "15", "vx-admin",
                            verify ? "verify-full" : "disable", verify ? rootCert.constData() : nullptr,
                            "disable", channelBinding.constData(), nullptr};
    // With expand_dbname set to 0, "postgres" is taken as a plain database name, not parsed as a
    // connection string.
    conn_ = PQconnectdbParams(keys, values, 0);
    // A failed attempt still returns a connection object. It is read for the message and freed
    // here, because a constructor that throws never reaches the destructor.
    if (PQstatus(conn_) != CONNECTION_OK) {
        const QString why = serverMessage(conn_);
        PQfinish(conn_);
        conn_ = nullptr;
        throw AdminError(QStringLiteral("no se puede conectar al servidor de bases de datos %1:%2 como %3: %4")
                             .arg(options_.host)
                             .arg(options_.port)
                             .arg(options_.user, why));
    }
    // Replaces libpq's default notice processor, which prints to stderr, so notices such as those
    // from IF EXISTS drops stay silent.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
}

PgAdmin::~PgAdmin() {
    if (conn_) PQfinish(conn_);
}

// Rows returned also count as success. The result is cleared before throwing; the message is then
// read from the connection.
void PgAdmin::run(const QString& sql) {
    PGresult* r = PQexec(conn_, sql.toUtf8().constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    PQclear(r);
    if (!ok) throw AdminError("el servidor de bases de datos rechazó la orden: " + serverMessage(conn_));
}

// Validation runs before quoting. Because a valid name holds only lower-case letters, digits and
// '_', the double-quoted form names the same object the launcher reaches unquoted.
QString PgAdmin::identifier(const QString& name) {
    if (!isValidDatabaseName(name))
        throw AdminError("'" + name + "' no es un nombre de base válido (minúsculas, dígitos y _)");
    const QByteArray u = name.toUtf8();
    char* e = PQescapeIdentifier(conn_, u.constData(), size_t(u.size()));
    if (!e) throw AdminError("no se puede citar " + name + ": " + serverMessage(conn_));
    const QString out = QString::fromUtf8(e);
    PQfreemem(e);
    return out;
}

// PQescapeLiteral returns the text inside single quotes, with quotes and backslashes escaped. The
// libpq buffer is copied into a QString and then released with PQfreemem.
QString PgAdmin::literal(const QString& text) {
    const QByteArray u = text.toUtf8();
    char* e = PQescapeLiteral(conn_, u.constData(), size_t(u.size()));
    if (!e) throw AdminError("no se puede citar un valor: " + serverMessage(conn_));
    const QString out = QString::fromUtf8(e);
    PQfreemem(e);
    return out;
}

// The name is a bound parameter, so it needs no validation here; an unknown name gives no rows and
// returns false.
bool PgAdmin::databaseExists(const QString& name) {
    const QByteArray n = name.toUtf8();
    const char* params[] = {n.constData()};
    PGresult* r = PQexecParams(conn_, "SELECT 1 FROM pg_database WHERE datname = $1", 1, nullptr, params, nullptr,
                               nullptr, 0);
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    const bool found = ok && PQntuples(r) > 0;
    PQclear(r);
    if (!ok) throw AdminError("el servidor de bases de datos rechazó la orden: " + serverMessage(conn_));
    return found;
}

bool PgAdmin::roleExists(const QString& name) {
    const QByteArray n = name.toUtf8();
    const char* params[] = {n.constData()};
    PGresult* r =
        PQexecParams(conn_, "SELECT 1 FROM pg_roles WHERE rolname = $1", 1, nullptr, params, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    const bool found = ok && PQntuples(r) > 0;
    PQclear(r);
    if (!ok) throw AdminError("el servidor de bases de datos rechazó la orden: " + serverMessage(conn_));
    return found;
}

// identifier runs first, so an invalid name fails before any query is sent.
void PgAdmin::createLoginDatabase(const QString& name, const QString& password) {
    const QString id = identifier(name);
    if (password.isEmpty()) throw AdminError("la contraseña del servidor en los ajustes está vacía");
    // Both existence checks run before anything is created, so the cleanup below only ever drops
    // objects made by this call.
    if (databaseExists(name)) throw AdminError("la base de datos " + name + " ya existe en el servidor");
    if (roleExists(name)) throw AdminError("el inicio de sesión " + name + " ya existe en el servidor");

    // The server stores and logs only the verifier, never the password itself.
    const QByteArray pw = password.toUtf8(), user = name.toUtf8();
    // The SCRAM verifier is computed on this side from the password and the role name; CREATE ROLE
    // receives only the verifier.
    char* verifier = PQencryptPasswordConn(conn_, pw.constData(), user.constData(), "scram-sha-256");
    if (!verifier) throw AdminError("no se puede preparar la contraseña: " + serverMessage(conn_));
    const QString verifierLiteral = literal(QString::fromUtf8(verifier));
    PQfreemem(verifier);

    // The role is created first because CREATE DATABASE ... OWNER needs it. template0 lets UTF8 be
    // chosen whatever template1's encoding is.
    run("CREATE ROLE " + id + " LOGIN PASSWORD " + verifierLiteral);
    try {
        run("CREATE DATABASE " + id + " OWNER " + id + " ENCODING 'UTF8' TEMPLATE template0");
        // One institution's login must not reach another institution's data.
        run("REVOKE ALL ON DATABASE " + id + " FROM PUBLIC");
    } catch (...) {
        // The database is dropped before the role that owns it. Results are cleared and ignored,
        // so the original exception is rethrown unchanged.
        PQclear(PQexec(conn_, ("DROP DATABASE IF EXISTS " + id).toUtf8().constData()));
        PQclear(PQexec(conn_, ("DROP ROLE IF EXISTS " + id).toUtf8().constData()));
        throw;
    }
}

// The database must go first, since a role that still owns one cannot be dropped; WITH (FORCE)
// ends any sessions connected to it.
void PgAdmin::dropLoginDatabase(const QString& name) {
    const QString id = identifier(name);
    run("DROP DATABASE IF EXISTS " + id + " WITH (FORCE)");
    run("DROP ROLE IF EXISTS " + id);
}

}  // namespace vxadmin
