#pragma once
// Removable drives offered for the portable parameter import. A drive is named by its
// mount point, which stands in for the drive letter of the original design.
#include <QLocale>
#include <QString>
#include <QStringList>

namespace vx {

inline constexpr int kMaxUnidadesUSB = 10;

// Process-wide state of the USB import.
struct EstadoUSB {
    QString sUnidadUSB;       // mount point of the chosen drive; empty until one is chosen
    int iNumUnidadesUSB = 0;  // drives found by the last GetUSB
    QStringList aUnidadesUSB; // one description per drive, at most kMaxUnidadesUSB
    QStringList raicesUSB;    // the mount point behind each description
};
EstadoUSB& estadoUSB();
void reiniciaEstadoUSB();

// True when at least one ready removable drive was found; fills estadoUSB(). Drives
// beyond the tenth are not listed.
bool GetUSB();

// Free space of the drive mounted at unidad, as GetFreeHD shows it.
QString GetFreeHD(const QString& unidad);

// "0.00" with the locale's decimal separator: GB above 1 GB, else MB above 1 MB, else KB.
QString TextoDeEspacioLibre(double kilobytes, const QLocale& locale = QLocale());
// Total size in GB rounded to 2 decimals, halves to even, written as a plain number
// (no trailing zeros) with the locale's decimal separator.
QString TextoDeTamanoEnGB(qint64 totalBytes, const QLocale& locale = QLocale());

}  // namespace vx
