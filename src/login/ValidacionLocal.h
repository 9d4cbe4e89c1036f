#pragma once
// Local mode: the user name and password checked against the platform database.
#include <QDateTime>
#include <QString>

namespace vx {

// Reads the institution and the parameter-update state. False after a logged error;
// ends the program when the platform database has no institution.
bool Validaciones();

// Cleans both arguments in place (trimmed; "'", "*" and "=" removed), then applies
// the account rules. The outcome is bAccesoValido and the current-user state.
void ValUserPass(QString& sUsuarioTecleado, QString& sContrasenaTecleada);

// The user's cRojo from TBL_<sTabla> ("ALUMNOS" or "PROFESORES") as a 16-bit value;
// 1 without a row, without a connection, or when the value does not fit.
int LeeCRojoDelUsuario(const QString& sIdUsuarioBuscado, const QString& sTabla);

// True when the platform parameters let a teacher update the database.
bool ChecaSiElProfesorPuedeActualizarLaBD();

// Renews a student's membership: the stored date counts from the registration date,
// dFechaVigencia (in memory) from the old validity date. Unchanged on failure.
void RecalculaVigenciaDeMembresia(QDateTime& dFechaVigencia);

// bPermitirAlumnoCambiarContrasena from the platform parameters; True without a row.
void LeePermitirAlumnoCambiarContrasena();

}  // namespace vx
