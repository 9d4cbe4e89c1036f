/*
 * Lookups and column builders for the schema description. The table, column and row-set lookups
 * scan their lists linearly, compare names case-insensitively and return the first match or
 * nullptr. The small factories build Column values that required and defaultNow then adjust.
 */
#include "database/schema/Schema.h"

namespace vx::schema {

// The returned pointer addresses an element of columns, so it stays valid only while that list is
// unchanged.
const Column* Table::column(const QString& wanted) const {
    for (const Column& c : columns)
        if (c.name.compare(wanted, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

// Names come back in declared order with their original case.
QStringList Table::columnNames() const {
    QStringList names;
    names.reserve(columns.size());
    for (const Column& c : columns) names << c.name;
    return names;
}

const Table* DatabaseSchema::table(const QString& wanted) const {
    for (const Table& t : tables)
        if (t.name.compare(wanted, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

// When two row sets differ only in case, only the first is ever found.
const TableRows* DatabaseSchema::rowsOf(const QString& wanted) const {
    for (const TableRows& r : rows)
        if (r.table.compare(wanted, Qt::CaseInsensitive) == 0) return &r;
    return nullptr;
}

// Only text takes a size; every other factory leaves size and the remaining fields at Column's
// defaults.
Column text(const QString& name, int size) { return Column{name, ColumnType::Text, size}; }
Column memo(const QString& name) { return Column{name, ColumnType::Memo}; }
Column byteCol(const QString& name) { return Column{name, ColumnType::Byte}; }
Column integer(const QString& name) { return Column{name, ColumnType::Integer}; }
Column longCol(const QString& name) { return Column{name, ColumnType::Long}; }
Column doubleCol(const QString& name) { return Column{name, ColumnType::Double}; }
Column currency(const QString& name) { return Column{name, ColumnType::Currency}; }
Column dateTime(const QString& name) { return Column{name, ColumnType::DateTime}; }
Column yesNo(const QString& name) { return Column{name, ColumnType::YesNo}; }
Column counter(const QString& name) { return Column{name, ColumnType::Counter}; }

// Takes and returns a copy, so modifiers nest: required(defaultNow(dateTime("x"))) gives a
// required column defaulting to now.
Column required(Column c) {
    c.required = true;
    return c;
}

Column defaultNow(Column c) {
    c.defaultValue = ColumnDefault::Now;
    return c;
}

}  // namespace vx::schema
