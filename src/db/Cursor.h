#pragma once
// The rows of one statement, read completely when the statement runs. Holding them
// in memory keeps no statement (and no read lock on a shared file) alive while the
// caller walks the rows, which matches how the logic uses recordsets: small, read
// once, closed soon.
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace vx::db {

class Cursor {
public:
    Cursor() = default;
    Cursor(QStringList names, QList<QVector<QVariant>> rows, int recordsAffected)
        : names_(std::move(names)), rows_(std::move(rows)), affected_(recordsAffected) {}

    const QStringList& names() const { return names_; }
    int indexOf(const QString& name) const;  // case-insensitive; -1 when absent

    bool atEnd() const { return pos_ >= rows_.size(); }
    void next() {
        if (pos_ < rows_.size()) ++pos_;
    }
    const QVariant& at(int column) const { return rows_[pos_][column]; }
    int rowCount() const { return int(rows_.size()); }
    int recordsAffected() const { return affected_; }

private:
    QStringList names_;
    QList<QVector<QVariant>> rows_;
    int affected_ = -1;
    qsizetype pos_ = 0;
};

}  // namespace vx::db
