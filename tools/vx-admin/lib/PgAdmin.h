#pragma once
// A superuser session on the platform's database server (PostgreSQL), used only to
// create and drop the login roles and databases of distributors and institutions.
// Names are checked and quoted as identifiers; passwords reach the server only as
// SCRAM verifiers computed here.
#include <QString>

struct pg_conn;

namespace vxadmin {

struct PgAdminOptions {
    QString host;      // VX_PG_HOST, else 127.0.0.1
    int port = 0;      // VX_PG_PORT, else 5432
    QString user;      // VX_PG_ADMIN_USER, else postgres
    QString password;  // VX_PG_ADMIN_PASSWORD only: never a command-line argument
    QString tlsMode;   // VX_PG_TLS_MODE, else verify-full; "disable" only when asked
    QString caFile;    // VX_PG_CA_FILE, else the system's trusted authorities
    QString channelBinding;  // VX_PG_CHANNEL_BINDING, else prefer; require: SCRAM bound to the TLS session

    // The VX_PG_* environment, with the defaults above.
    static PgAdminOptions fromEnvironment();
};

// A lower-case name of at most 63 letters, digits and '_', not beginning with a digit:
// the launcher types it unquoted as database and login name.
bool isValidDatabaseName(const QString& name);

class PgAdmin {
public:
    explicit PgAdmin(const PgAdminOptions& options);  // throws AdminError
    ~PgAdmin();
    PgAdmin(const PgAdmin&) = delete;
    PgAdmin& operator=(const PgAdmin&) = delete;

    const PgAdminOptions& options() const { return options_; }

    bool databaseExists(const QString& name);
    bool roleExists(const QString& name);

    // A login role and a database it owns, both named name, that no other role may
    // connect to. Fails when either exists; on failure neither is left behind.
    void createLoginDatabase(const QString& name, const QString& password);

    // Drops the database (ending its sessions) and the role, when they exist.
    void dropLoginDatabase(const QString& name);

private:
    PgAdminOptions options_;
    pg_conn* conn_ = nullptr;

    void run(const QString& sql);
    QString identifier(const QString& name);
    QString literal(const QString& text);
};

}  // namespace vxadmin
