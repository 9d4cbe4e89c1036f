#pragma once
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace vx {

// The workstation's long date and long time, as the regional settings show them.
// Qt's long time format carries a time-zone name; the workstation's does not.
QString fechaLarga(const QDateTime& moment, const QLocale& locale = QLocale());
QString horaLarga(const QDateTime& moment, const QLocale& locale = QLocale());

// "dd-mmm-yyyy": day, the locale's short month name, year ("31-ene-2025").
QString fechaConMesCorto(const QDateTime& moment, const QLocale& locale = QLocale());

}  // namespace vx
