#pragma once
// The profile confirmation, as the login asks for it when an account is not yet confirmed.
#include <functional>

namespace vx {

// Shows FrmAutentificar modally over the login window and returns once it has closed:
// true when the user confirmed the profile (ctx().bAutentificado), false after a
// cancel. What surrounds the form is the caller's: sFormularioQueLlama = "FRMLOGIN",
// LeePermitirAlumnoCambiarContrasena, "Entrar" disabled before and enabled after.
// Without an installed form nothing is shown, the failure is logged and the result is false.
bool MuestraFormularioDeAutentificacion();

// The GUI installs the function that shows the form modally and returns when it has
// closed; tests install a fake. An empty function uninstalls it.
void setFormularioDeAutentificacion(std::function<void()> muestraModal);

}  // namespace vx
