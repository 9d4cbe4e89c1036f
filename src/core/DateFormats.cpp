#include "core/DateFormats.h"

#include <QRegularExpression>

namespace vx {

QString fechaLarga(const QDateTime& moment, const QLocale& locale) {
    return locale.toString(moment.date(), QLocale::LongFormat);
}

QString horaLarga(const QDateTime& moment, const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Drop the zone token ("t", "tt", …) with any brackets and blanks around it.
    static const QRegularExpression zone(QStringLiteral("\\s*\\(?\\s*t+\\s*\\)?"));
    format.remove(zone);
    return locale.toString(moment, format.trimmed());
}

QString fechaConMesCorto(const QDateTime& moment, const QLocale& locale) {
    return locale.toString(moment.date(), QStringLiteral("dd-MMM-yyyy"));
}

}  // namespace vx
