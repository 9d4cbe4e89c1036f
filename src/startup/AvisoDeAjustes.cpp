/*
 * Builds the unreadable-settings message and sends it to standard error, then to the error log,
 * then to a critical message box.
 */
#include "startup/AvisoDeAjustes.h"

#include <cstdio>

#include "core/Dialogs.h"
#include "core/ErrorLog.h"

namespace vx {

namespace {
}

QString TextoDeAjustesIlegibles(const QString& motivo) {
    return QStringLiteral("No se pudo leer la configuración del programa (launcher.ini): ") + motivo +
           QLatin1Char('.');
}

void AvisaAjustesIlegibles(int numeroDelError, const QString& motivo) {
    const QString texto = TextoDeAjustesIlegibles(motivo);
    std::fprintf(stderr, "%s\n", texto.toLocal8Bit().constData());
    // The flush comes before the log call and the modal box, so the text is already out if either
    // of those does not return.
    std::fflush(stderr);
    GrabaErrorEnLog(QStringLiteral("GenCode"), QStringLiteral("Main"), QString(), QString(), 0, numeroDelError, texto,
                    QString());
    MsgBox(texto, vbCritical);
}

}  // namespace vx
