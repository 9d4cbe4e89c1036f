/*
 * Turns a DatabaseSchema into DDL for the two accepted providers, Jet (SQLite) and SqlServer
 * (PostgreSQL). createStatements builds each table through createTable and columnDefinition, adds
 * a trigger on Jet for each counter that is not the table's single key, and emits every index only
 * after every table. counterResyncStatements realigns PostgreSQL sequences after explicit counter
 * values are inserted. quotedName is the one spelling of names used throughout, lower-cased for
 * SqlServer.
 */
#include "database/schema/Ddl.h"

#include "platform/Error.h"

namespace vx::schema {

namespace {

using db::Provider;

// Every public entry point calls this first, so any other provider throws InvalidProcedureCall
// before a statement is built.
void requireEngine(Provider p) {
    if (p != Provider::Jet && p != Provider::SqlServer)
        throw Error(err::InvalidProcedureCall, QStringLiteral("Proveedor de base de datos no válido"));
}

// The engine fills a counter that is the whole key through the row id; any other
// counter is filled by a trigger.
bool isRowIdCounter(const Table& t, const Column& c) {
    // Example: TBL_BITACORA's key is just bit_ide, a counter, so it becomes the row id. The agenda
    // tables' CONTROL counter is not their key (age_folio), so on Jet it gets a trigger instead.
    return c.type == ColumnType::Counter && t.primaryKey.size() == 1 &&
           t.primaryKey.first().compare(c.name, Qt::CaseInsensitive) == 0;
}

// Case-insensitive, like isRowIdCounter, so a key spelled in another case still gets NOT NULL.
bool inKey(const Table& t, const Column& c) {
    for (const QString& k : t.primaryKey)
        if (k.compare(c.name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString sqliteType(const Column& c) {
    switch (c.type) {
        // NOCASE gives Jet text comparisons without regard to case, as citext does on the server.
        case ColumnType::Text: return QStringLiteral("VARCHAR(%1) COLLATE NOCASE").arg(c.size);
        case ColumnType::Memo: return QStringLiteral("TEXT COLLATE NOCASE");
        case ColumnType::Byte: return QStringLiteral("TINYINT");
        case ColumnType::Integer: return QStringLiteral("SMALLINT");
        case ColumnType::Long: return QStringLiteral("INTEGER");
        case ColumnType::Double: return QStringLiteral("DOUBLE");
        case ColumnType::Currency: return QStringLiteral("DECIMAL(19,4)");
        case ColumnType::DateTime: return QStringLiteral("DATETIME");
        // SQLite accepts any declared type name. YESNO and DATETIME match none of its text, real
        // or integer patterns, so both columns get NUMERIC affinity.
        case ColumnType::YesNo: return QStringLiteral("YESNO");
        case ColumnType::Counter: return QStringLiteral("INTEGER");
    }
    // Reached only for a value outside the listed enumerators, giving an empty type.
    return {};
}

QString postgresType(const Column& c) {
    switch (c.type) {
        case ColumnType::Text:
        case ColumnType::Memo: return QStringLiteral("citext");
        case ColumnType::Byte:
        case ColumnType::Integer: return QStringLiteral("smallint");
        case ColumnType::Long: return QStringLiteral("integer");
        case ColumnType::Double: return QStringLiteral("double precision");
        case ColumnType::Currency: return QStringLiteral("numeric(19,4)");
        case ColumnType::DateTime: return QStringLiteral("timestamp");
        case ColumnType::YesNo: return QStringLiteral("smallint");
        // serial creates a sequence, which counterResyncStatements later moves past inserted
        // values.
        case ColumnType::Counter: return QStringLiteral("serial");
    }
    return {};
}

QString defaultClause(const Column& c, Provider p) {
    // Yes/No columns default to 0 (false) on both engines, before any Now default is considered.
    if (c.type == ColumnType::YesNo) return QStringLiteral(" DEFAULT 0");
    // On Jet the default goes through julianday in local time, and subtracting the constant gives
    // the day number that DATETIME columns hold. The server uses its local timestamp.
    if (c.defaultValue == ColumnDefault::Now) {
        // Whole seconds, like the platform's Now().
        return p == Provider::Jet
                   ? QStringLiteral(" DEFAULT (julianday(strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')) - 2415018.5)")
                   : QStringLiteral(" DEFAULT LOCALTIMESTAMP(0)");
    }
    return {};
}

QString columnDefinition(const Table& t, const Column& c, Provider p) {
    QString def = quotedName(c.name, p) + ' ';
    // The early return gives a row-id counter no NOT NULL or default, and createTable then leaves
    // out the table-level PRIMARY KEY.
    if (p == Provider::Jet && isRowIdCounter(t, c)) return def + QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    def += p == Provider::Jet ? sqliteType(c) : postgresType(c);
    // A trigger fills a counter after the insert, so it may arrive empty.
    const bool triggerCounter = p == Provider::Jet && c.type == ColumnType::Counter;
    // Example: on the server, bit_ide becomes "bit_ide" serial NOT NULL because it is the key. On
    // Jet, CONTROL is plain INTEGER with no NOT NULL, because its trigger fills it only after the
    // row is inserted.
    if ((c.required || inKey(t, c)) && !triggerCounter) def += QStringLiteral(" NOT NULL");
    def += defaultClause(c, p);
    return def;
}

QString createTable(const Table& t, Provider p) {
    QStringList parts;
    bool keyInColumn = false;
    for (const Column& c : t.columns) {
        parts << columnDefinition(t, c, p);
        keyInColumn = keyInColumn || (p == Provider::Jet && isRowIdCounter(t, c));
    }
    // A table with no key, such as TBL_BitacoraDeAccesos, gets no PRIMARY KEY clause and accepts
    // duplicate rows.
    if (!t.primaryKey.isEmpty() && !keyInColumn) {
        QStringList keys;
        for (const QString& k : t.primaryKey) keys << quotedName(k, p);
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QStringLiteral(", ")));
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedName(t.name, p), parts.join(QStringLiteral(", ")));
}

QString sqliteCounterTrigger(const Table& t, const Column& c) {
    const QString table = quotedName(t.name, Provider::Jet);
    const QString col = quotedName(c.name, Provider::Jet);
    // Runs only when the insert left the column NULL, so explicit values are kept. The new row's
    // NULL is ignored by MAX. Example: existing values 3 and 7 give 8, and an empty table gives 1.
    // The trigger is named VX_AUTONUMBER_<table>_<column>.
    return QStringLiteral(
               "CREATE TRIGGER %1 AFTER INSERT ON %2 FOR EACH ROW WHEN NEW.%3 IS NULL BEGIN "
               "UPDATE %2 SET %3 = (SELECT IFNULL(MAX(%3), 0) + 1 FROM %2) WHERE rowid = NEW.rowid; END")
        .arg(quotedName(QStringLiteral("VX_AUTONUMBER_%1_%2").arg(t.name, c.name), Provider::Jet), table, col);
}

QString createIndex(const Table& t, const Index& ix, Provider p) {
    QStringList cols;
    for (const QString& c : ix.columns) cols << quotedName(c, p);
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), quotedName(ix.name, p), quotedName(t.name, p),
             cols.join(QStringLiteral(", ")));
}

}  // namespace

QString quotedName(const QString& name, Provider p) {
    // Lower-casing makes the quoted names match PostgreSQL's folding of the unquoted names in
    // statements, so TBL_GRUPOS becomes "tbl_grupos". Doubling keeps an embedded quote inside the
    // name.
    QString n = p == Provider::SqlServer ? name.toLower() : name;
    n.replace('"', QStringLiteral("\"\""));
    return '"' + n + '"';
}

QStringList createStatements(const DatabaseSchema& schema, Provider p) {
    requireEngine(p);
    QStringList out;
    // The extension comes first, because the tables that follow declare citext columns.
    if (p == Provider::SqlServer) out << QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext");
    for (const Table& t : schema.tables) {
        out << createTable(t, p);
        if (p == Provider::Jet)
            for (const Column& c : t.columns)
                if (c.type == ColumnType::Counter && !isRowIdCounter(t, c)) out << sqliteCounterTrigger(t, c);
    }
    // Indexes come after all tables, so every table an index names already exists.
    for (const Table& t : schema.tables)
        for (const Index& ix : t.indexes) out << createIndex(t, ix, p);
    return out;
}

QStringList counterResyncStatements(const Table& t, Provider p) {
    requireEngine(p);
    QStringList out;
    // Jet returns an empty list.
    if (p != Provider::SqlServer) return out;  // SQLite counts from the highest value itself
    for (const Column& c : t.columns) {
        if (c.type != ColumnType::Counter) continue;
        // The table name sits inside a string literal here, so its single quotes are doubled, and
        // the column name is given in lower case. Example: MAX 7 gives setval(seq, 7, true), so
        // the next value is 8. An empty table gives setval(seq, 1, false), so the next value is 1.
        const QString col = quotedName(c.name, p);
        // setval with is_called false when the table is empty, so the next value is 1.
        out << QStringLiteral(
                   "SELECT setval(pg_get_serial_sequence('%1', '%2'), COALESCE(MAX(%3), 1), MAX(%3) IS NOT NULL) "
                   "FROM %4")
                   .arg(quotedName(t.name, p).replace('\'', QStringLiteral("''")), c.name.toLower(), col,
                        quotedName(t.name, p));
    }
    return out;
}

}  // namespace vx::schema
