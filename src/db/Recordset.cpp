/*
 * Gives a forward-only Recordset over a Cursor held by shared pointer: a null pointer is the
 * closed state, and every accessor passes through openCursor, which fails with ObjectClosed. Field
 * access checks the column first and the current row second, and moving or reading past the end
 * fails as NoCurrentRecord.
 */
#include "db/Connection.h"
#include "db/Cursor.h"
#include "db/DbError.h"

namespace vx::db {

// Case-insensitive; with duplicate names the first column wins, and no match gives -1.
int Cursor::indexOf(const QString& name) const {
    for (int i = 0; i < names_.size(); ++i)
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

Recordset::Recordset() = default;
Recordset::Recordset(std::shared_ptr<Cursor> cursor) : cursor_(std::move(cursor)) {}

namespace {
const Cursor& openCursor(const std::shared_ptr<Cursor>& c) {
    if (!c) fail(dberr::ObjectClosed, "Operation is not allowed when the object is closed.");
    return *c;
}
}  // namespace

bool Recordset::isOpen() const { return cursor_ != nullptr; }

bool Recordset::eof() const { return openCursor(cursor_).atEnd(); }

void Recordset::moveNext() {
    const Cursor& c = openCursor(cursor_);
    if (c.atEnd())
        fail(dberr::NoCurrentRecord,
             "Either BOF or EOF is True, or the current record has been deleted.");
    cursor_->next();
}

// Only drops this Recordset's reference; other holders of the same shared cursor keep theirs.
void Recordset::close() { cursor_.reset(); }

int Recordset::fieldCount() const { return int(openCursor(cursor_).names().size()); }

QString Recordset::fieldName(int i) const {
    const Cursor& c = openCursor(cursor_);
    if (i < 0 || i >= c.names().size())
        fail(dberr::ItemNotFound, "Item cannot be found in the collection corresponding to the "
                                  "requested name or ordinal.");
    return c.names()[i];
}

Value Recordset::field(int i) const {
    const Cursor& c = openCursor(cursor_);
    if (i < 0 || i >= c.names().size())
        fail(dberr::ItemNotFound, "Item cannot be found in the collection corresponding to the "
                                  "requested name or ordinal.");
    // The index is checked before the end of data, so a bad index on an empty result reports
    // ItemNotFound, not NoCurrentRecord.
    if (c.atEnd())
        fail(dberr::NoCurrentRecord,
             "Either BOF or EOF is True, or the current record has been deleted.");
    return Value(c.at(i));
}

Value Recordset::field(const QString& name) const {
    const Cursor& c = openCursor(cursor_);
    const int i = c.indexOf(name);
    if (i < 0)
        fail(dberr::ItemNotFound, "Item cannot be found in the collection corresponding to the "
                                  "requested name or ordinal. (" + name + ")");
    // Delegates to field(i), which adds the end-of-data check.
    return field(i);
}

int Recordset::recordsAffected() const { return openCursor(cursor_).recordsAffected(); }

}  // namespace vx::db
