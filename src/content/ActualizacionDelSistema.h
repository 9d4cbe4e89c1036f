#pragma once
// Hand-over to the platform's update engine. The launcher cannot update itself while
// it runs: it places "Motor de actualizacion.exe" in its engines folder (copied from the
// school server in Local mode, downloaded in Cloud mode), starts it with the
// institution's data on its command line and ends.
#include <QString>
#include <QtGlobal>

namespace vx {

inline constexpr const char* kMotorDeActualizacion = "Motor de actualizacion.exe";

// The version and compilation the directory offers. When known, only an engine whose
// signature binds at least these may start: an older engine, validly signed in its
// day, is refused.
struct VersionOfrecida {
    int version = 0;
    int compilacion = 0;
    bool conocida() const { return version > 0 || compilacion > 0; }
};

// Asks first; on success starts the engine and ends the program (vx::ProgramEnd).
// Returns when the update did not start, after telling the user why when it knows.
// The engine is opened once, its signature checked through that descriptor, and that
// descriptor started; one that fails a check is not started, is kept aside for the
// administrator ("<engine>.rechazado") and the error log says which check failed.
void cmdActualizaElSistemaClick(const VersionOfrecida& ofrecida = {});

// Downloads the engine and its detached signature ("<engine URL>.sig") into the
// engines folder, where the signature stays beside the engine. True only when both
// arrived within their size limits and the signature verified against
// update/public_key; an engine that fails the check never takes the engine's name and
// is kept aside. plazoMs bounds the call (0: the download setting alone).
bool DownExe(const VersionOfrecida& ofrecida = {}, qint64 plazoMs = 0);

// Where engines are kept: the program folder when the launcher can write it, else the
// user's own data folder.
QString CarpetaDelMotorDeActualizacion();

// The engine's place in that folder.
QString RutaDelMotorDeActualizacion();

// web/download_url + "/instaladores" + major version + "/Sistema/Estacion/Motor de actualizacion.exe".
QString URLDelMotorDeActualizacion();

// Local mode: the "Actualizaciones" folder beside the platform database file; empty
// when no absolute database folder is known (a relative one would name a folder of
// whatever the working directory happens to be).
QString CarpetaDeActualizacionesDelServidor();

}  // namespace vx
