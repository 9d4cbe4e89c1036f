#pragma once
#include <QDateTime>
#include <QString>

namespace vx {

bool DBServer();
bool DistribuidorValido();
bool LaTerminacionDelIDEsValida(const QString& ID);
bool DBServerCloud();
bool FechaServer();
QDateTime ConsultaFechaYhoraDelServidor();

// The cloud connection string with its password in the alternative form: at signs
// removed, then the cleaned password prefixed by one at sign.
QString FormaAlternativaDeLaContrasena(const QString& cadena);

}  // namespace vx
