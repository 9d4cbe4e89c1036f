#pragma once
// The program cannot run without its settings file. The user is told why with a message
// box; the same text goes to standard error and, when the error log can be written, to
// the log, so that a start that ends at once always leaves a word somewhere.
#include <QString>

namespace vx {

// "No se pudo leer la configuración del programa (launcher.ini): <motivo>."
QString TextoDeAjustesIlegibles(const QString& motivo);

void AvisaAjustesIlegibles(int numeroDelError, const QString& motivo);

}  // namespace vx
