/*
 * Keeps the process-wide USB state and the text shown for each drive. GetUSB clears estadoUSB()
 * and then fills descriptions and mount points together, so an index into aUnidadesUSB is also an
 * index into raicesUSB. GetFreeHD and TextoDeTamanoEnGB build the size parts of each description.
 * Without a drive service, GetUSB leaves the lists empty and returns false.
 */
#include "maintenance/UsbUnidades.h"

#include <cmath>

#include "core/Procedure.h"
#include "platform/Services.h"

namespace vx {
namespace {

QString conSeparador(QString numero, const QLocale& locale) {
    // Numbers are formatted with '.' first, and that dot is then swapped for the locale's
    // separator: "1.50" becomes "1,50" in a comma locale.
    return numero.replace(QLatin1Char('.'), locale.decimalPoint());
}

// The "0.00" pattern.
QString formato00(double valor, const QLocale& locale) {
    return conSeparador(QString::number(valor, 'f', 2), locale);
}

QString descripcion(const DriveInfo& d) {
    return d.root + QStringLiteral(": ") + d.label + QStringLiteral(" Tamaño: ") + TextoDeTamanoEnGB(d.totalBytes) +
           QStringLiteral(" GB Espacio Libre: ") + GetFreeHD(d.root);
}

}  // namespace

EstadoUSB& estadoUSB() {
    static EstadoUSB e;
    return e;
}

void reiniciaEstadoUSB() { estadoUSB() = EstadoUSB{}; }

QString TextoDeEspacioLibre(double kilobytes, const QLocale& locale) {
    // Both thresholds are strictly greater than 1: 1048576 KB is exactly 1 GB, so it falls through
    // to "1024.00 MB".
    if (kilobytes / 1024 / 1024 > 1) return formato00(kilobytes / 1024 / 1024, locale) + QStringLiteral(" GB");
    if (kilobytes / 1024 > 1) return formato00(kilobytes / 1024, locale) + QStringLiteral(" MB");
    return formato00(kilobytes, locale) + QStringLiteral(" KB");
}

QString TextoDeTamanoEnGB(qint64 totalBytes, const QLocale& locale) {
    // nearbyint rounds halves to even in the default rounding mode.
    const double gb = std::nearbyint(double(totalBytes) / 1073741824.0 * 100.0) / 100.0;
    // Trailing zeros are dropped, then a lone point: "1.50" becomes "1.5" and "2.00" becomes "2".
    QString texto = QString::number(gb, 'f', 2);
    while (texto.endsWith(QLatin1Char('0'))) texto.chop(1);
    if (texto.endsWith(QLatin1Char('.'))) texto.chop(1);
    return conSeparador(texto, locale);
}

QString GetFreeHD(const QString& unidad) {
    QString result;
    Procedure p(QStringLiteral("FrmLogIn"), QStringLiteral("GetFreeHD"));
    p.run([&] {
        p.step(100);
        // Without a drive service, the result stays an empty string.
        if (!services().drives) return;
        const DriveInfo d = services().drives->driveOf(unidad);
        p.step(110);
        // Whole bytes to KB: no cluster rounding and no 32-bit limit on large drives.
        result = TextoDeEspacioLibre(double(d.freeBytes) / 1024.0);
    });
    return result;
}

bool GetUSB() {
    bool result = false;
    EstadoUSB& e = estadoUSB();
    Procedure p(QStringLiteral("FrmLogIn"), QStringLiteral("GetUSB"));
    p.run([&] {
        p.step(100);
        e.iNumUnidadesUSB = 0;
        e.aUnidadesUSB.clear();
        e.raicesUSB.clear();
        if (!services().drives) return;
        p.step(110);
        for (const DriveInfo& d : services().drives->drives()) {
            // Only ready, non-network, removable drives are offered, and each one counts toward
            // the limit.
            if (!d.removable || d.network || !d.ready) continue;
            if (e.iNumUnidadesUSB == kMaxUnidadesUSB) break;  // the list has room for ten
            ++e.iNumUnidadesUSB;
            result = true;
            e.aUnidadesUSB << descripcion(d);
            e.raicesUSB << d.root;
        }
    });
    return result;
}

}  // namespace vx
