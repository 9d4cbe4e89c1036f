#pragma once
// Date-times as the Access-format files keep them: days since 1899-12-30 as a
// floating-point number, the fraction being the time of day. Stored this way,
// "[date]+n" in SQL adds n days. Wall-clock (local) time, to the millisecond.
#include <QDateTime>

namespace vx::db {

double toOleDate(const QDateTime& dt);
double toOleDate(const QDate& d);
QDateTime fromOleDate(double days);

// The zero date (1899-12-30 00:00:00).
QDateTime oleZeroDate();

}  // namespace vx::db
