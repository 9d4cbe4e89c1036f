#pragma once
// Puts the workstation back into a known state at every start.
#include <QString>

namespace vx {

void ConfiguraElEntornoParaVeltranoApp();
void MuestraBarradeTareasDeWindows();
void RegresaElEntornoDeOutlook();
void CreaLasLlavesDelRegistroParaElVisor();
void InspeccionaLaCarpetaVirtualStore();
void EliminaLosArchivosTemporales(const QString& sRuta);
QString UsuarioActual();
QString ObtenerNombreDeLaPC();

}  // namespace vx
