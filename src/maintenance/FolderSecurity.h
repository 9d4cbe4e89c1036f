#pragma once
// The platform's folder-security utility: it lifts the protection of the database
// folder before a repair or upgrade ("QuitarSeguridad") and shares the folder again
// afterwards ("Compartir"). It is started detached and tells that it has finished by
// creating the marker file "LogVX.txt" in the user data folder.
#include <QString>

namespace vx {

inline constexpr const char* kQuitarSeguridad = "QuitarSeguridad";
inline constexpr const char* kCompartir = "Compartir";

// Application folder + "/Utilerías/SecurityFolder.exe" (found in any letter case).
QString RutaDeLaUtileriaDeSeguridad();
// Application folder + "/LogVX.txt": the file the utility creates when it is done.
QString RutaDelArchivoMarcador();

// The one parameter text: action, folder and marker file, each between double quotes
// and separated by one blank, with doubled backslashes made single.
QString ParametrosDeLaUtileria(const QString& accion, const QString& carpeta);

// Starts the utility for accion on carpeta; false when it could not be started (the
// wait for its marker then runs out like for a utility that never answers).
bool IniciaLaUtileriaDeSeguridad(const QString& accion, const QString& carpeta);

// Waits for Carpeta + "/LogVX.txt" while window events keep running: true as soon as
// the file exists, false once more than Segundos whole seconds have passed (never
// when Segundos is 0). A failure is logged under Modulo / "ElArchivoHaSidoCreado".
bool ElArchivoHaSidoCreado(const QString& Carpeta, long Segundos, const QString& Modulo = QStringLiteral("GenCode"));

}  // namespace vx
