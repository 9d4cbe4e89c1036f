#pragma once
// Conversions with the platform's rules: CInt rounds half to even and fails with
// error 13 on a text that is not a number (an empty text included).
#include <QString>
#include <QVariant>
#include <QDateTime>

namespace vx {

int CInt(const QString& text);
int CInt(double value);
bool isNumeric(const QString& text);
// Val: the leading number of a text, 0 when there is none; never fails.
double Val(const QString& text);

// The zero date of the platform (30/12/1899 00:00): what a date reads as before any value.
QDateTime fechaCero();

}  // namespace vx
