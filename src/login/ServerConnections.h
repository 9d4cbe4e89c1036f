#pragma once
#include <QDateTime>
#include <QString>

namespace vx {

bool DBServer();
bool DistribuidorValido();
bool LaTerminacionDelIDEsValida(const QString& ID);
bool DBServerCloud();
// Starts connecting to the institution's cloud database (cadena) in the background when
// cnLocalBD is closed; DBServerCloud's open then takes that connection or its failure.
void AdelantaLaConexionCloud(const QString& cadena);
// Drops a background connect that DBServerCloud did not take.
void DescartaLaConexionCloudAdelantada();
bool FechaServer();
QDateTime ConsultaFechaYhoraDelServidor();

// The cloud connection string with its password in the alternative form: at signs
// removed, then the cleaned password prefixed by one at sign.
QString FormaAlternativaDeLaContrasena(const QString& cadena);

}  // namespace vx
