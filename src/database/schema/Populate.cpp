/*
 * Turns a DatabaseSchema into a live database. populate runs every statement from createStatements
 * in one transaction, then passes each TableRows entry to insertRows, which opens its own
 * transaction per table. inTransaction wraps each unit, so a failure rolls back only that unit;
 * tables filled by earlier insertRows calls stay committed.
 */
#include "database/schema/Populate.h"

#include "database/schema/Ddl.h"
#include "db/SqlCipherEngine.h"
#include "platform/Error.h"

namespace vx::schema {

namespace {

template <class F>
void inTransaction(db::Connection& c, F&& body) {
    // Commit is reached only when body returns normally; any exception skips it and goes to the
    // rollback path.
    c.beginTrans();
    try {
        body();
    } catch (...) {
        try {
            // A throwing rollback is swallowed so that the bare throw below still rethrows the
            // body's exception.
            c.rollbackTrans();
        } catch (...) {
            // The original failure is the one worth reporting.
        }
        throw;
    }
    c.commitTrans();
}

Error layoutError(const QString& what) {
    return Error(err::InvalidProcedureCall, QStringLiteral("Descripción de base de datos incoherente: %1").arg(what));
}

}  // namespace

void insertRows(db::Connection& c, const DatabaseSchema& schema, const TableRows& rows) {
    const Table* table = schema.table(rows.table);
    // Names are checked case-insensitively against the schema before any SQL runs, so a bad name
    // throws without opening a transaction.
    if (!table) throw layoutError(rows.table);
    for (const QString& col : rows.columns)
        if (!table->column(col)) throw layoutError(rows.table + '.' + col);

    QStringList marks;
    // One placeholder per named column, so three columns give "?, ?, ?".
    for (qsizetype i = 0; i < rows.columns.size(); ++i) marks << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table->name, rows.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));

    inTransaction(c, [&] {
        for (const QVariantList& row : rows.rows) {
            // A row of the wrong length aborts the whole table, and rows already executed are
            // rolled back with it.
            if (row.size() != rows.columns.size()) throw layoutError(rows.table + QStringLiteral(" (valores)"));
            c.execute(sql, row);
        }
        // These statements run after the explicit rows, inside the same transaction, so they
        // commit or roll back with them.
        for (const QString& stmt : counterResyncStatements(*table, c.provider())) c.execute(stmt);
    });
}

void populate(db::Connection& c, const DatabaseSchema& schema) {
    const QStringList ddl = createStatements(schema, c.provider());
    inTransaction(c, [&] {
        for (const QString& stmt : ddl) c.execute(stmt);
        // Jet files tell the upgrade which tables to carry over, and in what order.
        if (auto* file = dynamic_cast<db::SqlCipherEngine*>(c.engine()))
            for (const Table& t : schema.tables)
                if (t.copyOrder >= 0)
                    file->setTableProperty(t.name, QStringLiteral("Description"), QString::number(t.copyOrder));
    });
    // A failure in the third table leaves the layout and the first two tables committed.
    for (const TableRows& rows : schema.rows) insertRows(c, schema, rows);
}

}  // namespace vx::schema
