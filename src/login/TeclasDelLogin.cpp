/*
 * Decides what the login panel does on Esc and Enter, and applies the remember-user rule to an
 * ILoginView. Key handling returns an AccionDeTecla for the window to carry out. The remember-user
 * rules act on the view directly.
 */
#include "login/TeclasDelLogin.h"

#include "core/LoginView.h"

namespace vx {

AccionDeTecla AccionDeTeclaEnLogin(CampoDelLogin campo, int keyAscii, int iVersionPlataforma, const QString& id,
                                   const QString& usuario, const QString& contrasena) {
    if (keyAscii == vbKeyEscape) return AccionDeTecla::CerrarVentana;
    if (keyAscii != vbKeyReturn) return AccionDeTecla::Ninguna;

    // The ID counts as required only when iVersionPlataforma is 2.
    const bool completos = !usuario.trimmed().isEmpty() && !contrasena.trimmed().isEmpty() &&
                           (iVersionPlataforma != 2 || !id.trimmed().isEmpty());
    switch (campo) {
        case CampoDelLogin::ID:
            return completos ? AccionDeTecla::IniciarLogin : AccionDeTecla::FocoEnUsuario;
        case CampoDelLogin::Usuario:
            return completos ? AccionDeTecla::IniciarLogin : AccionDeTecla::FocoEnContrasena;
        case CampoDelLogin::Contrasena:
        case CampoDelLogin::RecordarUsuario:
            // Enter here always starts the login, even with blank fields.
            return AccionDeTecla::IniciarLogin;
        case CampoDelLogin::RecordarID:
        case CampoDelLogin::Idioma:
            break;
    }
    // Reached for RecordarID and Idioma, where Enter does nothing.
    return AccionDeTecla::Ninguna;
}

bool IDPermiteRecordarUsuario(const QString& id) {
    const QString t = id.trimmed();
    return t == QLatin1String("TIENDA01KR") || t.right(4) == QLatin1String("03QZ");
}

void ReglaDeRecordarUsuarioAlSalirDelID(ILoginView& v) {
    // The ID is upper-cased before the check, so "tienda01kr" qualifies when leaving the field. At
    // start-up the ID is compared as typed.
    if (IDPermiteRecordarUsuario(v.idText().trimmed().toUpper())) {
        v.setRecordarUsuarioVisible(true);
    } else {
        v.setRecordarUsuarioVisible(false);
        v.setRecordarUsuarioValue(0);
    }
}

void ReglaDeRecordarUsuarioAlIniciar(ILoginView& v, const std::function<int(QString&, QString&)>& leeAnteriores) {
    if (!IDPermiteRecordarUsuario(v.idText())) return;
    v.setRecordarUsuarioVisible(true);
    QString usuario, contrasena;
    // Without a reader, the box starts unticked.
    const int recordar = leeAnteriores ? leeAnteriores(usuario, contrasena) : 0;
    v.setRecordarUsuarioValue(recordar);
    // The value is read back from the view, so the fields are filled only if the view kept the
    // ticked state.
    if (v.recordarUsuarioValue() == 1) {
        v.setUserText(usuario);
        v.setPassText(contrasena);
    }
}

}  // namespace vx
