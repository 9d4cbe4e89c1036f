#pragma once
// Readable Qt values in test failure messages.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QDateTime& d, std::ostream* os) {
    *os << d.toString("yyyy-MM-dd HH:mm:ss.zzz").toStdString();
}
