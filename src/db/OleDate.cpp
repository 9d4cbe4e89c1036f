#include "db/OleDate.h"

#include <cmath>

namespace vx::db {

namespace {
constexpr qint64 msPerDay = 86400000;
const QDate& epoch() {
    static const QDate d(1899, 12, 30);
    return d;
}
}  // namespace

QDateTime oleZeroDate() { return QDateTime(epoch(), QTime(0, 0)); }

double toOleDate(const QDate& d) { return double(epoch().daysTo(d)); }

double toOleDate(const QDateTime& dt) {
    const QDateTime local = dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
    const qint64 days = epoch().daysTo(local.date());
    const double frac = double(local.time().msecsSinceStartOfDay()) / double(msPerDay);
    // Before the epoch the fraction still counts forward from midnight: -1.25 is
    // 1899-12-29 06:00, so the time part is subtracted.
    return days >= 0 ? double(days) + frac : double(days) - frac;
}

QDateTime fromOleDate(double value) {
    const double whole = std::trunc(value);
    qint64 ms = std::llround(std::fabs(value - whole) * double(msPerDay));
    qint64 days = qint64(whole);
    if (ms >= msPerDay) {  // rounding reached the next midnight
        ms -= msPerDay;
        days += 1;  // also before the epoch: the next midnight is the next day
    }
    return QDateTime(epoch().addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

}  // namespace vx::db
