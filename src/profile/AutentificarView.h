#pragma once
// What the profile logic asks of the profile form (FrmAutentificar). The form
// implements it; tests use a fake.
#include <QString>

namespace vx {

class IAutentificarView {
public:
    enum class Campo { Nombre, Apellidos, Usuario, Contrasena, Correo };

    virtual ~IAutentificarView() = default;

    // The text of a box as typed (TxtNombre, TxtApellidos, TxtUsuario, TxtContraseña, TxtCorreo).
    virtual QString texto(Campo campo) const = 0;
    // Moves the focus to a box (entering it selects its text as the form does).
    virtual void enfoca(Campo campo) = 0;
    // The accept button back to its resting look (hover off).
    virtual void restauraAceptar() = 0;
    // The welcome header (Picture3) shown with the given name in LblNombre.
    virtual void muestraBienvenida(const QString& nombre) = 0;
    // Closes the form after a confirmed profile.
    virtual void cierra() = 0;
};

}  // namespace vx
