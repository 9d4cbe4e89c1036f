#pragma once
// Hand-over to the platform's update engine. The launcher cannot update itself while
// it runs: it places "Motor de actualizacion.exe" in its own folder (copied from the
// school server in Local mode, downloaded in Cloud mode), starts it with the
// institution's data on its command line and ends.
#include <QString>

namespace vx {

inline constexpr const char* kMotorDeActualizacion = "Motor de actualizacion.exe";

// Asks first; on success starts the engine and ends the program (vx::ProgramEnd).
// Returns when the update did not start, after telling the user why when it knows.
void cmdActualizaElSistemaClick();

// Downloads the engine and its detached signature ("<engine URL>.sig") into the
// program folder, where the signature stays beside the engine. True only when both
// arrived and the signature verified against update/public_key; an engine that fails
// the check never takes the engine's name.
bool DownExe();

// The engine's place in the program folder.
QString RutaDelMotorDeActualizacion();

// web/download_url + "/instaladores" + major version + "/Sistema/Estacion/Motor de actualizacion.exe".
QString URLDelMotorDeActualizacion();

// Local mode: the "Actualizaciones" folder beside the platform database file; empty
// when no absolute database folder is known (a relative one would name a folder of
// whatever the working directory happens to be).
QString CarpetaDeActualizacionesDelServidor();

}  // namespace vx
