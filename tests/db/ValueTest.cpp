// Field values: Null awareness and the platform's conversions.
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include "db/OleDate.h"
#include "db/Value.h"
#include "platform/Error.h"

using vx::db::Value;

namespace {

// Runs f and returns the number of the vx::Error it throws, or 0 when f returns normally, so an
// expected non-zero number also fails when the conversion unexpectedly succeeds; exceptions of any
// other type leave the test.
int errorNumber(const std::function<void()>& f) {
    try {
        f();
    } catch (const vx::Error& e) {
        return e.number();
    }
    return 0;
}

}  // namespace

// Two forms of Null: a default Value and one holding a null QVariant of string type. Both must
// read as empty through text() while every typed conversion throws error 94.
TEST(Value, NullReadsAsEmptyTextAndRefusesConversions) {
    const Value null;
    const Value nullVariant{QVariant(QMetaType::fromType<QString>())};
    for (const Value& v : {null, nullVariant}) {
        EXPECT_TRUE(v.isNull());
        EXPECT_EQ(v.text(), "");
        EXPECT_EQ(errorNumber([&] { (void)v.toString(); }), 94);
        EXPECT_EQ(errorNumber([&] { (void)v.toInt(); }), 94);
        EXPECT_EQ(errorNumber([&] { (void)v.toBool(); }), 94);
        EXPECT_EQ(errorNumber([&] { (void)v.toDateTime(); }), 94);
    }
}

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2, while 2.4999 stays 2.
// Text is trimmed (" 12 " gives 12), and "7.5" is parsed and then rounded the same way to 8. true
// converts to -1.
TEST(Value, IntegerConversionRoundsHalfToEvenAndChecksText) {
    const struct {
        QVariant in;
        int out;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.4999, 2}, {QString(" 12 "), 12},
                 {QString("7.5"), 8}, {true, -1}, {false, 0}, {qint64(2049), 2049}};
    for (const auto& c : cases) EXPECT_EQ(Value(c.in).toInt(), c.out) << c.in.toString().toStdString();

    // Text with trailing characters or empty text throws 13; 3e10 is beyond the int range and
    // throws 6 instead.
    EXPECT_EQ(errorNumber([] { (void)Value(QVariant(QString("12a"))).toInt(); }), 13);
    EXPECT_EQ(errorNumber([] { (void)Value(QVariant(QString(""))).toInt(); }), 13);
    EXPECT_EQ(errorNumber([] { (void)Value(QVariant(3e10)).toInt(); }), 6);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so equality shows toLongLong
    // returns the 64-bit value without passing it through floating point.
    EXPECT_EQ(Value(QVariant(qint64(9007199254740993LL))).toLongLong(), 9007199254740993LL);
}

// Any non-zero number is true, fractions and -1 included. Text is read as a number or as a truth
// word in either case, "Verdadero" among them. Text that is neither throws 13.
TEST(Value, AnyNonZeroReadsTrue) {
    const struct {
        QVariant in;
        bool out;
    } cases[] = {{-1, true}, {1, true}, {0, false}, {2.5, true}, {QString("True"), true},
                 {QString("false"), false}, {QString("-1"), true}, {QString("0"), false},
                 {QString("Verdadero"), true}, {true, true}};
    for (const auto& c : cases) EXPECT_EQ(Value(c.in).toBool(), c.out) << c.in.toString().toStdString();
    EXPECT_EQ(errorNumber([] { (void)Value(QVariant(QString("quizá"))).toBool(); }), 13);
}

// Each stored form must give the same moment: a QDateTime, an OLE day count, ISO text,
// day-month-year text and compact yyyymmdd text, the date-only forms giving midnight. toString
// leaves the time out when it is midnight.
TEST(Value, DatesFromEveryStoredForm) {
    const QDateTime expected(QDate(2024, 1, 31), QTime(13, 45, 10));
    EXPECT_EQ(Value(QVariant(expected)).toDateTime(), expected);
    EXPECT_EQ(Value(QVariant(vx::db::toOleDate(expected))).toDateTime(), expected);
    EXPECT_EQ(Value(QVariant(QString("2024-01-31 13:45:10"))).toDateTime(), expected);
    EXPECT_EQ(Value(QVariant(QString("31-01-2024"))).toDateTime(),
              QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
    EXPECT_EQ(Value(QVariant(QString("20240131"))).toDateTime(),
              QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
    EXPECT_EQ(errorNumber([] { (void)Value(QVariant(QString("mañana"))).toDateTime(); }), 13);
    EXPECT_EQ(Value(QVariant(QDateTime(QDate(2024, 1, 31), QTime(0, 0)))).toString(), "31/01/2024");
    EXPECT_EQ(Value(QVariant(expected)).toString(), "31/01/2024 13:45:10");
}

// Day 0 is 1899-12-30, and 45292.75 is 45292 days plus three quarters of a day, 18:00. For
// negatives the fraction still moves forward within the day: -1.25 is day -1 (Dec 29) at 06:00.
TEST(OleDate, KnownValuesAndRoundTrip) {
    using vx::db::fromOleDate;
    using vx::db::toOleDate;
    EXPECT_EQ(toOleDate(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_EQ(toOleDate(QDateTime(QDate(2024, 1, 1), QTime(18, 0))), 45292.75);
    EXPECT_EQ(fromOleDate(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_EQ(toOleDate(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    for (const QDateTime& dt :
         {QDateTime(QDate(2010, 2, 8), QTime(12, 56, 24)), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)),
          QDateTime(QDate(2038, 6, 15), QTime(0, 0, 1, 7)), QDateTime(QDate(1850, 3, 1), QTime(9, 30))})
        EXPECT_EQ(fromOleDate(toOleDate(dt)), dt) << dt.toString().toStdString();
    // A value a hair before midnight rounds to the next day, never to an invalid time.
    EXPECT_EQ(fromOleDate(45292.99999999999), QDateTime(QDate(2024, 1, 2), QTime(0, 0)));
}
