#pragma once
// One open database of one engine. Connection owns one and forwards to it; the few
// engine-specific operations (export, rekey, table metadata) are reached through
// Connection::engine() and a cast to the concrete engine.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

#include "db/Connection.h"

namespace vx::db {

class Cursor;

struct OpenOptions {
    int mode = adModeShareDenyNone;
    int timeoutSeconds = 0;  // 0: the engine's default
    // The open checks the header and the key only; the full integrity check is left to
    // deferredIntegrityCheck().
    bool deferIntegrityCheck = false;
    // Server engines: the servers allowed and how to reach them; empty: the settings'.
    std::optional<ServerPolicy> serverPolicy;
    // The full check runs only when due for a file many workstations share (see
    // IntegrityPolicy.h); otherwise at every open.
    bool dailyIntegrityCheck = false;
};

struct ColumnInfo {
    QString name;
    QString declaredType;  // as written when the table was created
    bool notNull = false;
    bool primaryKey = false;
};

class Engine {
public:
    virtual ~Engine() = default;

    virtual Provider provider() const = 0;
    virtual void open(const ConnectionString& cs, const OpenOptions& options) = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;

    // Runs one statement written in the engine's source dialect (Jet or SQL Server),
    // '?' placeholders bound to params in order.
    virtual std::shared_ptr<Cursor> execute(const QString& sql, const QVariantList& params) = 0;

    virtual void beginTransaction() = 0;
    virtual void commitTransaction() = 0;
    virtual void rollbackTransaction() = 0;
    virtual bool inTransaction() const = 0;

    // User tables (no engine or metadata tables), in name order.
    virtual QStringList tables() = 0;
    // Columns of a table in their stored order; empty when the table does not exist.
    virtual QList<ColumnInfo> columns(const QString& table) = 0;

    // After an open with deferIntegrityCheck: the whole check, runnable on another thread
    // (it uses a handle of its own) and throwing the open's error for a damaged file.
    // Empty when the engine has nothing to check.
    virtual std::function<void()> deferredIntegrityCheck() const { return {}; }
};

// A closed engine for the provider; nullptr for Provider::None.
std::unique_ptr<Engine> makeEngine(Provider provider);

}  // namespace vx::db
