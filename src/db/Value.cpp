/*
 * Converts one recordset field, held as a QVariant, to text, int, 64-bit integer, double, bool or
 * date-time using the platform's rules. Each public conversion first rejects Null through
 * invalidUseOfNull. The numeric conversions go through toNumber, which turns text, booleans and
 * dates into a double, and the integer conversions then round it half to even. Dates written as
 * text are read by parseDateText. Every failure leaves through a [[noreturn]] wrapper around fail,
 * so no conversion returns a partial value.
 */
#include "db/Value.h"

#include <QLocale>
#include <cfenv>
#include <cmath>
#include <limits>

#include "db/DbError.h"
#include "db/OleDate.h"

namespace vx::db {

namespace {

[[noreturn]] void invalidUseOfNull() { fail(err::InvalidUseOfNull, "Invalid use of Null"); }
[[noreturn]] void typeMismatch() { fail(err::TypeMismatch, "Type mismatch"); }
[[noreturn]] void overflow() { fail(dberr::Overflow, "Overflow"); }

// QChar counts as text, so a single character is parsed like a one-letter string.
bool isTextType(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::QString || t == QMetaType::QByteArray || t == QMetaType::QChar;
}

bool isDateType(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::QDateTime || t == QMetaType::QDate || t == QMetaType::QTime;
}

QDateTime asDateTime(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QDate: return QDateTime(v.toDate(), QTime(0, 0));
    // A bare time is placed on the OLE zero date's day, so it converts as a time on that day.
    case QMetaType::QTime: return QDateTime(oleZeroDate().date(), v.toTime());
    default: return v.toDateTime();
    }
}

// Text as a number, the way the platform reads numeric text: blanks around it are
// fine, "True"/"False" count as -1/0, anything else is a type mismatch.
double textToNumber(const QString& raw) {
    const QString s = raw.trimmed();
    if (s.compare("True", Qt::CaseInsensitive) == 0) return -1;
    if (s.compare("False", Qt::CaseInsensitive) == 0) return 0;
    bool ok = false;
    // The C locale makes '.' the decimal point whatever the user's locale is.
    const double d = QLocale::c().toDouble(s, &ok);
    // Parse failures and infinite or NaN results both become Type mismatch.
    if (!ok || !std::isfinite(d)) typeMismatch();
    return d;
}

double toNumber(const QVariant& v) {
    if (isTextType(v)) return textToNumber(v.toString());
    // True is -1 and False is 0, matching textToNumber.
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? -1 : 0;
    if (isDateType(v)) return toOleDate(asDateTime(v));
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) typeMismatch();
    return d;
}

// Rounds half to even, as the platform's integer conversions do.
double roundHalfEven(double d) {
    // The caller's rounding mode is saved and restored, so the floating-point environment is left
    // as it was found.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    const double r = std::nearbyint(d);
    std::fesetround(saved);
    return r;
}

QDateTime parseDateText(const QString& raw) {
    const QString s = raw.trimmed();
    static const char* const formats[] = {
        "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
        "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd", "dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy",
        "dd-MM-yyyy HH:mm:ss", "dd-MM-yyyy", "yyyyMMdd HH:mm:ss", "yyyyMMdd",
    };
    for (const char* f : formats) {
        const QString fmt = QString::fromLatin1(f);
        // Formats with HH are parsed as a full date-time. The others are parsed as a date only.
        if (fmt.contains("HH")) {
            QDateTime dt = QDateTime::fromString(s, fmt);
            if (dt.isValid()) return dt;
        } else {
            const QDate d = QDate::fromString(s, fmt);
            // A text holding only a date reads as that day at midnight.
            if (d.isValid()) return QDateTime(d, QTime(0, 0));
        }
    }
    // The first matching format wins. Day-first formats mean "03/04/2024" reads as 3 April. An
    // invalid result is turned into Type mismatch by toDateTime.
    return {};
}

}  // namespace

QString Value::toString() const {
    if (isNull()) invalidUseOfNull();
    switch (v_.typeId()) {
    case QMetaType::Bool: return v_.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    // 15 significant digits hide binary noise: 0.1+0.2 prints as "0.3".
    case QMetaType::Float: return QString::number(v_.toDouble(), 'g', 15);
    case QMetaType::QByteArray: return QString::fromUtf8(v_.toByteArray());
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime: {
        const QDateTime dt = asDateTime(v_);
        // Midnight prints as a date alone, even on the zero day, so QTime(0,0) prints as that
        // day's date.
        if (dt.time() == QTime(0, 0)) return dt.toString("dd/MM/yyyy");
        // A value on the zero day with a nonzero time prints as the time alone.
        if (dt.date() == oleZeroDate().date()) return dt.toString("HH:mm:ss");
        return dt.toString("dd/MM/yyyy HH:mm:ss");
    }
    default: return v_.toString();
    }
}

QString Value::text() const { return isNull() ? QString() : toString(); }

int Value::toInt() const {
    if (isNull()) invalidUseOfNull();
    const double r = roundHalfEven(toNumber(v_));
    // For example, 2147483647.5 rounds half-even to 2147483648, which is above INT_MAX and so
    // raises Overflow.
    if (r < double(std::numeric_limits<int>::min()) || r > double(std::numeric_limits<int>::max()))
        overflow();
    return int(r);
}

qint64 Value::toLongLong() const {
    if (isNull()) invalidUseOfNull();
    const int t = v_.typeId();
    // These types are read exactly. ULongLong is not in the list, so it goes through the double
    // path.
    if (t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::UInt ||
        t == QMetaType::Short || t == QMetaType::UShort)
        return v_.toLongLong();  // exact, even beyond the 53 bits of a double
    const double r = roundHalfEven(toNumber(v_));
    // The bounds are -2^63 and 2^63. The upper one is excluded because 2^63 is not a qint64.
    if (r < -9.2233720368547758e18 || r >= 9.2233720368547758e18) overflow();
    return qint64(r);
}

double Value::toDouble() const {
    if (isNull()) invalidUseOfNull();
    return toNumber(v_);
}

bool Value::toBool() const {
    if (isNull()) invalidUseOfNull();
    if (v_.typeId() == QMetaType::Bool) return v_.toBool();
    if (isTextType(v_)) {
        const QString s = v_.toString().trimmed();
        // These two words are accepted as true and false before numeric parsing.
        if (s.compare("Verdadero", Qt::CaseInsensitive) == 0) return true;
        if (s.compare("Falso", Qt::CaseInsensitive) == 0) return false;
        // "True", "False" and numeric text go through textToNumber, so "0" is false and "-1" or
        // "2" is true. Any other text is Type mismatch.
        return textToNumber(s) != 0;
    }
    return toNumber(v_) != 0;
}

QDateTime Value::toDateTime() const {
    if (isNull()) invalidUseOfNull();
    if (isDateType(v_)) return asDateTime(v_);
    if (isTextType(v_)) {
        const QDateTime dt = parseDateText(v_.toString());
        // Numeric text is not taken as a date serial here; it must match one of the text formats.
        if (!dt.isValid()) typeMismatch();
        return dt;
    }
    if (v_.typeId() == QMetaType::Bool) typeMismatch();
    // Other numbers are read as OLE date serials.
    return fromOleDate(toNumber(v_));
}

}  // namespace vx::db
