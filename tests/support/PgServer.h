#pragma once
// The private PostgreSQL cluster of the tests (scripts/pg-cluster.sh writes its
// VX_PG_* variables). A PgServer creates one uniquely named database and a login
// role of the same name with the given password, and drops both when destroyed.
//
// Tests that need the server start with VX_REQUIRE_PG(): without VX_PG_PORT the
// test is skipped locally and fails when CI is "true".
#include <QString>
#include <gtest/gtest.h>

struct pg_conn;

namespace vx::test {

class PgServer {
public:
    static bool configured();      // VX_PG_PORT is set
    static bool requiredByCi();    // CI=true
    static QString host();         // VX_PG_HOST (127.0.0.1 by default)
    static int port();             // VX_PG_PORT
    static QString adminUser();    // VX_PG_ADMIN_USER
    static QString adminPassword();
    static int closedPort();       // a loopback port nobody listens on: a stopped server

    // Creates the database and role; throws std::runtime_error when the cluster refuses.
    explicit PgServer(const QString& password, const QString& prefix = QStringLiteral("vxt"));
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    const QString& database() const { return name_; }  // also the role name
    const QString& password() const { return password_; }
    QString dataSource() const;        // "host,port"
    QString connectionString() const;  // the server format with this database and role

    // Runs SQL (PostgreSQL's own dialect) as the superuser in this database.
    void adminExecute(const QString& sql);
    // Ends every session of the role, as a server restart or a dropped line would.
    void terminateConnections();
    // At most n sessions for the role at a time.
    void setConnectionLimit(int n);

private:
    QString name_;
    QString password_;
    pg_conn* admin_ = nullptr;  // on the "postgres" database
    pg_conn* adminDb_ = nullptr;  // on this database, opened on first use
    void run(pg_conn* conn, const QString& sql);
};

}  // namespace vx::test

#define VX_REQUIRE_PG()                                                                  \
    do {                                                                                 \
        if (!::vx::test::PgServer::configured()) {                                       \
            if (::vx::test::PgServer::requiredByCi())                                    \
                FAIL() << "VX_PG_PORT is not set: start scripts/pg-cluster.sh";          \
            GTEST_SKIP() << "no PostgreSQL test cluster (VX_PG_PORT is not set)";        \
        }                                                                                \
    } while (0)
