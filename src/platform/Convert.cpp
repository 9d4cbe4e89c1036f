/*
 * Numeric conversions. CInt rounds to nearest with ties to even and throws an Error when the text
 * does not parse or the result leaves -32768..32767. Val takes the leading number of a text and
 * yields 0 when there is none.
 */
#include "platform/Convert.h"

#include <cmath>
#include <limits>

#include "platform/Error.h"

namespace vx {

int CInt(double value) {
    // Under the default rounding mode 2.5 gives 2, 3.5 gives 4 and -0.5 gives 0.
    const double r = std::nearbyint(value);  // default rounding mode: half to even
    // NaN and both infinities throw; 32767.5 rounds to the even 32768 and throws as well.
    if (std::isnan(r) || r < -32768.0 || r > 32767.0) throw Error(6, QStringLiteral("Desbordamiento"));
    return static_cast<int>(r);
}

bool isNumeric(const QString& text) {
    bool ok = false;
    // An empty or blank text does not parse, so it is not numeric.
    text.trimmed().toDouble(&ok);
    return ok;
}

int CInt(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) throw Error(err::TypeMismatch, QStringLiteral("No coinciden los tipos"));
    return CInt(v);
}

double Val(const QString& text) {
    QString digits;
    const QString t = text.trimmed();
    bool seenDot = false;
    // Spaces are skipped, a sign counts only before any digit, and a second dot stops the scan. "
    // 12 34.5.6x" collects "1234.5" and gives 1234.5; "-" alone fails to parse and gives 0.
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit()) digits += c;
        else if (c == '.' && !seenDot) { seenDot = true; digits += c; }
        else if ((c == '-' || c == '+') && digits.isEmpty()) digits += c;
        else if (c == ' ') continue;
        else break;
    }
    bool ok = false;
    const double v = digits.toDouble(&ok);
    return ok ? v : 0.0;
}

QDateTime fechaCero() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

}  // namespace vx
