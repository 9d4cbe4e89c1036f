#pragma once
// The profile's reads and writes on the platform database (cnLocalBD).
#include <QString>

namespace vx {

// The four values a user confirmed, trimmed.
struct PerfilConfirmado {
    QString nombre;
    QString apellidos;
    QString contrasena;
    QString correo;
};

// The user table of a level: 3 "TBL_ALUMNOS", 4 "TBL_PROFESORES", 5 "TBL_ADMINISTRADORES",
// 7 "TBL_COORDINADORES", 8 "TBL_MASTERS"; empty for any other level.
QString TablaDelNivel(int nivel);

// True when another student row (any usu_ide but sIdUsuario) uses the address.
// False when none does and when the query fails (logged).
bool YaExisteCorreoElectronico(const QString& correo);

// Writes the profile into the user's own table (confirmed, usu_aut and usu_seg set)
// and into every lower-level table where the row is not deactivated, then stamps
// today's date on the student row. A failure is logged and ends the remaining writes.
void ActualizaNivelesInferiores(int nivel, const PerfilConfirmado& perfil);

}  // namespace vx
