#pragma once
// The DDL of a database description for one engine. Jet files are SQLCipher
// databases whose declared types follow the data access layer: DATETIME columns hold
// day numbers, YESNO columns -1/0, texts compare without regard to case. The server
// is PostgreSQL: citext texts, timestamp dates, smallint Yes/No (0/1), serial
// counters, names folded to lower case like the unquoted names of the statements.
#include <QString>
#include <QStringList>

#include "database/schema/Schema.h"
#include "db/Connection.h"

namespace vx::schema {

// CREATE statements (extension, tables, autonumber helpers, indexes) in run order.
QStringList createStatements(const DatabaseSchema& schema, db::Provider provider);

// The statements that follow an insert of explicit autonumber values, so that the
// next engine-filled value comes after them (empty where the engine does it itself).
QStringList counterResyncStatements(const Table& table, db::Provider provider);

// A table or column name as the engine's DDL spells it.
QString quotedName(const QString& name, db::Provider provider);

}  // namespace vx::schema
