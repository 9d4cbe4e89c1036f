#pragma once
// Cloud mode: the typed institution ID finds the institution in the distributor's
// directory (cnServidor), which names the institution's own database; the user is
// checked there, the single-session rule applies, and a first-time user confirms the
// profile. A newer program version on offer is proposed on the way.
#include <QString>

namespace vx {

// Validates the trimmed ID, user name and password; the outcome is bAccesoValido and
// the current-user state. User name and password are cleaned like the Local login's.
void ValUserPassWeb(const QString& sIdTecleado, const QString& sUsuarioTecleado, const QString& sContrasenaTecleada);

// True when the user exists in the institution's database (cnLocalBD), is enabled and,
// for students, has a current membership; fills the current-user state from the row.
bool UsuarioCloudValido(const QString& sUsuarioTecleado, const QString& sContrasenaTecleada, bool bMostrarMensajes);

// True when the version and compilation the server offers come after this program's.
bool HayUnaVersionMasNueva(int versionActual, int compilacionActual);

}  // namespace vx
