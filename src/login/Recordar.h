#pragma once
// The institution ID, user name and password remembered in the station database.
// The password itself lives in the keyring (services().secrets); the station's
// ContrasenaAnterior column only holds kContrasenaEnLlavero, which says where it is.
#include <QString>

namespace vx {

// Stored in ContrasenaAnterior in place of the password. Not a secret.
inline constexpr const char* kContrasenaEnLlavero = "*llavero*";

// The remembered ID ("" when none); ticks chkRecordarID when there is one.
QString LeeIDParaREcordar();
// iRecordar = 1 stores the ID in upper case, anything else clears it.
void GrabaIDParaRecordar(const QString& sIDARecordar, int iRecordar);

// 1 when both a user name and its password are remembered (both outputs filled),
// else 0; the result is the value of chkRecordarUsuarioyContrasena.
int LeeUsuarioyContrasenaAnteriores(QString& sUsuarioAnterior, QString& sContrasenaAnterior);
// iRecordar = 1 stores both values, anything else clears both.
void GrabaUsuarioyContrasenaAnteriores(const QString& sUsuarioAnterior, const QString& sContrasenaAnterior,
                                       int iRecordar);

// After the profile form changed the password: when a user and password are
// remembered, the remembered password follows the new one.
void ReemplazaLaContrasenaRecordada(const QString& sContrasenaNueva);

// The keyring entry that holds the remembered password of one user of this installation.
QString LlaveDeLaContrasenaRecordada(const QString& sUsuario);

}  // namespace vx
