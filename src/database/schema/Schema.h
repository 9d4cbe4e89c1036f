#pragma once
// One description of every database the launcher works with: tables, columns in
// stored order with their logical types, keys, indexes and the reference rows a new
// database starts with. The DDL of each engine and the template are produced from
// it, so the file and server layouts cannot drift apart.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace vx::schema {

// The platform's field types. Text carries its size; Counter is a Long that the
// engine fills (autonumber).
enum class ColumnType { Text, Memo, Byte, Integer, Long, Double, Currency, DateTime, YesNo, Counter };

enum class ColumnDefault {
    None,     // Yes/No columns still start as False, like the platform's boolean fields
    Now,      // the local date and time of the insert
};

struct Column {
    QString name;
    ColumnType type = ColumnType::Text;
    int size = 0;           // Text only
    bool required = false;  // NOT NULL besides the key columns
    ColumnDefault defaultValue = ColumnDefault::None;
};

struct Index {
    QString name;
    QStringList columns;
    bool unique = false;
};

struct Table {
    QString name;
    QList<Column> columns;
    QStringList primaryKey;  // empty: the table has no key
    QList<Index> indexes;
    // Place in the upgrade's copy order, kept as the table's "Description" in Jet
    // files; -1: not copied (reference tables keep the new version's rows).
    int copyOrder = -1;

    const Column* column(const QString& name) const;  // case-insensitive
    QStringList columnNames() const;
};

// Rows a new database carries; values in the order of `columns`, typed as the
// columns are (QString, int, bool, QDateTime, null QVariant).
struct TableRows {
    QString table;
    QStringList columns;
    QList<QVariantList> rows;
};

struct DatabaseSchema {
    QString name;
    QList<Table> tables;
    QList<TableRows> rows;  // inserted in this order

    const Table* table(const QString& name) const;         // case-insensitive
    const TableRows* rowsOf(const QString& table) const;   // nullptr: starts empty
};

// The platform database (Local file and Cloud institution database alike).
const DatabaseSchema& platformSchema();
// The station database of one installation ("Base de datos/VXDataBase.mdb").
const DatabaseSchema& stationSchema();
// A distributor database on the platform's database server.
const DatabaseSchema& centralSchema();

// Column builders, to keep the descriptions readable.
Column text(const QString& name, int size);
Column memo(const QString& name);
Column byteCol(const QString& name);
Column integer(const QString& name);
Column longCol(const QString& name);
Column doubleCol(const QString& name);
Column currency(const QString& name);
Column dateTime(const QString& name);
Column yesNo(const QString& name);
Column counter(const QString& name);
Column required(Column c);
Column defaultNow(Column c);

}  // namespace vx::schema
