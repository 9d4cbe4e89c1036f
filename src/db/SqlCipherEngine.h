#pragma once
// Access-format databases as SQLCipher files: one encrypted SQLite file per
// database, keyed with the database password.
//
// Stored values: date-times as date numbers (see OleDate.h) in columns declared
// DATETIME/DATE/TIME, Yes/No as -1/0 in columns declared YESNO/BIT/BOOLEAN; both are
// converted back on read by the declared type of the result column.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

#include "db/Engine.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vx::db {

// Creates a new, empty database file keyed with password (installers and tests).
// Fails when the file exists or its folder is missing.
void createJetDatabase(const QString& path, const QString& password);

class SqlCipherEngine : public Engine {
public:
    SqlCipherEngine();
    ~SqlCipherEngine() override;

    Provider provider() const override { return Provider::Jet; }
    void open(const ConnectionString& cs, const OpenOptions& options) override;
    bool isOpen() const override { return db_ != nullptr; }
    void close() override;

    std::shared_ptr<Cursor> execute(const QString& sql, const QVariantList& params) override;

    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;
    bool inTransaction() const override { return depth_ > 0; }

    QStringList tables() override;
    QList<ColumnInfo> columns(const QString& table) override;
    std::function<void()> deferredIntegrityCheck() const override;

    // Copies schema and rows into a new file keyed with password. The file must not
    // exist; a failed export leaves no file behind.
    void exportTo(const QString& path, const QString& password);

    // Re-encrypts the open file with a new password.
    void rekey(const QString& password);

    // Runs PRAGMA quick_check; throws Damaged with the findings when it is not "ok".
    void checkIntegrity();
    // True when this open, or the check it left to deferredIntegrityCheck() once that has
    // finished, ran the whole check.
    bool integrityChecked() const { return checkRan_ && checkRan_->load(); }

    // Named properties of tables (and their columns), such as "Description", kept in
    // the metadata table VX_META_TABLES. A column of "" means the table itself.
    std::optional<QString> tableProperty(const QString& table, const QString& property,
                                         const QString& column = {});
    void setTableProperty(const QString& table, const QString& property, const QString& value,
                          const QString& column = {});

    static constexpr const char* metadataTable = "VX_META_TABLES";
    static constexpr int defaultBusyTimeoutSeconds = 5;

    const QString& path() const { return path_; }

private:
    sqlite3* db_ = nullptr;
    QString path_;
    int depth_ = 0;
    quint64 inode_ = 0;
    QHash<QString, sqlite3_stmt*> statements_;  // prepared statements by translated text
    ConnectionString deferred_;                  // what the deferred check opens
    OpenOptions deferredOptions_;
    bool checkDeferred_ = false;
    std::shared_ptr<std::atomic<bool>> checkRan_;
    bool claimCheck_ = false;   // the day's check runs only once claimed (daily policy)
    bool recordCheck_ = false;  // a passed check is recorded in the file (daily policy)
    QDateTime checkStarted_;
    int busyTimeoutMs_ = 0;
    qint64 busySinceMs_ = 0;
    static int onBusy(void* self, int count);

    sqlite3_stmt* prepare(const QString& sql);
    void finalizeAll();
    void exec(const char* sql);
    void checkStillThere();
    bool dailyCheckDue(const QDateTime& now);
    bool claimDailyCheck(const QDateTime& now);
    void runCheck();
    void recordCheckPassed(const QDateTime& started);
    [[noreturn]] void raise(int rc, const QString& context);
};

}  // namespace vx::db
