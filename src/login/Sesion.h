/*
 * Declares the session, administrator-check, group-renaming and account-update helpers of the
 * login, and TextoDeResolucion.
 */
#pragma once
#include <QString>

namespace vx {

bool ValidaSesion(const QString& sIdUsuarioSesion, bool bPreguntar);
void AbrirSesion();
void CierraSesionCloudLogIn();
void GrabaBitacoraDeAccesos();
bool PerfilAdministrador();
void ActualizarNombreDelGrupoEspecial(const QString& sIdGrupo, const QString& sNombreDelUsuario);
void ActualizarNombreDelGrupoCatalogo(const QString& sIdGrupo, const QString& sNombreDelUsuario);
void ActualizaAlAdministrador(const QString& sIdCuenta, const QString& sNombreNuevo, const QString& sApellidosNuevos,
                              const QString& sCorreoNuevo, const QString& sContrasenaNueva);

// "1366x768": each size in its shortest decimal form.
QString TextoDeResolucion(float ancho, float alto);

}  // namespace vx
