#pragma once
// The platform's database server: a PostgreSQL database reached with libpq, spoken
// to in the SQL Server dialect of the system's statements (see Dialect.h).
//
// "Data Source" is host[,port], "Initial Catalog" the database, "User ID" and
// "Password" the login. Sessions read dates day-month-year (as "Set DateFormat dmy"
// asks) and exchange text in UTF-8. Yes/No columns are smallint 0/1 on the server;
// bound booleans are sent as 1/0.
#include "db/Engine.h"

struct pg_conn;

namespace vx::db {

class PgEngine : public Engine {
public:
    PgEngine();
    ~PgEngine() override;

    Provider provider() const override { return Provider::SqlServer; }
    void open(const ConnectionString& cs, const OpenOptions& options) override;
    bool isOpen() const override { return conn_ != nullptr; }
    void close() override;

    std::shared_ptr<Cursor> execute(const QString& sql, const QVariantList& params) override;

    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;
    bool inTransaction() const override { return depth_ > 0; }

    QStringList tables() override;
    QList<ColumnInfo> columns(const QString& table) override;

    static constexpr int defaultPort = 5432;
    static constexpr int defaultConnectTimeoutSeconds = 15;

private:
    pg_conn* conn_ = nullptr;
    QString host_;
    QString user_;
    int depth_ = 0;

    void run(const QString& sql);  // a statement in PostgreSQL's own dialect, no rows
};

}  // namespace vx::db
