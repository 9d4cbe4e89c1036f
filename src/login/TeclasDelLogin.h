#pragma once
// Keyboard and remember-user rules of the login panel, as decisions the window
// carries out.
#include <QString>
#include <functional>

namespace vx {

class ILoginView;

enum class CampoDelLogin { ID, Usuario, Contrasena, RecordarID, RecordarUsuario, Idioma };
enum class AccionDeTecla { Ninguna, CerrarVentana, IniciarLogin, FocoEnUsuario, FocoEnContrasena };

inline constexpr int vbKeyReturn = 13;
inline constexpr int vbKeyEscape = 27;

// What Esc and Enter do in a field of the panel; other keys are left to the control.
AccionDeTecla AccionDeTeclaEnLogin(CampoDelLogin campo, int keyAscii, int iVersionPlataforma, const QString& id,
                                   const QString& usuario, const QString& contrasena);

// The IDs whose users may keep their user name and password: "TIENDA01KR" or an ID
// ending in "03QZ", compared with the trimmed ID as it is.
bool IDPermiteRecordarUsuario(const QString& id);

// Leaving the ID field: the same rule on the ID in upper case shows the remember-user
// box, otherwise hides and clears it.
void ReglaDeRecordarUsuarioAlSalirDelID(ILoginView& v);

// Start-up: with an ID that allows it, show the box with the remembered state and,
// when ticked, fill user name and password. leeAnteriores is
// LeeUsuarioyContrasenaAnteriores; without it nothing is remembered.
void ReglaDeRecordarUsuarioAlIniciar(ILoginView& v,
                                     const std::function<int(QString&, QString&)>& leeAnteriores);

}  // namespace vx
