#pragma once
#include <QString>

namespace vx {

// Appends one record to "Base de datos/LogVX.txt" under the machine data folder.
// Never fails towards the caller.
void GrabaErrorEnLog(const QString& Modulo, const QString& Procedimiento, const QString& IDVeltranoApp,
                     const QString& IDUsuarioVeltranoApp, int NumeroDeLinea, int NumeroDelError,
                     const QString& DescripcionDelError, const QString& Observaciones);

}  // namespace vx
