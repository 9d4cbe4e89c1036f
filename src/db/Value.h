#pragma once
// One field value of a recordset, Null-aware. Conversions behave like the
// platform's: converting Null to a number, date or text fails with error 94;
// a text that is not a number fails with error 13.
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace vx::db {

class Value {
public:
    Value() = default;
    explicit Value(QVariant v) : v_(std::move(v)) {}

    bool isNull() const { return v_.isNull() || !v_.isValid(); }
    const QVariant& variant() const { return v_; }

    QString toString() const;          // throws on Null
    QString text() const;              // Null reads as ""
    int toInt() const;                 // rounds like CInt; throws on Null / non-numeric
    qint64 toLongLong() const;
    double toDouble() const;
    bool toBool() const;               // any non-zero number, "True", "-1" read true
    QDateTime toDateTime() const;

private:
    QVariant v_;
};

}  // namespace vx::db
