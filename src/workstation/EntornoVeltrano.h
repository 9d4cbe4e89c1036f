#pragma once
// Puts the workstation back into a known state at every start.
#include <QString>
#include <QStringList>

namespace vx {

// The whole start-up pass. May end the program: a screen narrower than 1024 pixels
// whose user declines to go on, or a user data folder that cannot be written.
void ConfiguraElEntornoParaVeltranoApp();

// Empties (or creates) "Recursos", removes the platform's project folders from the
// desktop and the PDF files of the user data folder. Ends the program when
// "Recursos" cannot be created.
void MuestraBarradeTareasDeWindows();

// Restores Outlook's default profile, drops the platform's profile and writes back
// the values backed up in TBL_OUTLOOK of the station database.
void RegresaElEntornoDeOutlook();
void RegresarValoresOriginalesRespaldadosEnTablaOutlookenBD();
// Write one backed-up value below HKEY_CURRENT_USER (key created when missing).
// True once the write was attempted; the numeric one fails on a value that is no number.
bool RegresaValorOriginalDeUsuarioDeTablaOutlookDeBDDecimal(const QString& sNombreDeValor,
                                                           const QString& sValorOriginal, const QString& sRuta);
bool RegresaValorOriginalDeUsuarioDeTablaOutlookDeBDCadena(const QString& sNombreDeValor,
                                                          const QString& sValorOriginal, const QString& sRuta);
// Removes the rows of the restored values, all in one statement.
bool EliminarValorOriginalDeUsuarioRespaldadoEnTablaDeOutlookDeBD(const QStringList& sNombres);

void CreaLasLlavesDelRegistroParaElVisor();
void InspeccionaLaCarpetaVirtualStore();

// Deletes the "*.tmp" files of each direct subfolder of sRuta; failures are ignored.
void EliminaLosArchivosTemporales(const QString& sRuta);

QString UsuarioActual();
QString ObtenerNombreDeLaPC();
// The tag of this workstation: the same on every run of one machine, another on another.
QString EtiquetaDeEquipo();

}  // namespace vx
