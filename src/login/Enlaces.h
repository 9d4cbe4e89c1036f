#pragma once
// Procedures of other subsystems that the login calls (profile form, database
// upgrade, USB import, Cloud validation). The application installs each one when it
// builds the forms; tests install fakes. A call whose procedure is not installed
// fails the way that procedure fails: the error goes to the log under the
// procedure's own module and name, and its failure result comes back, so a login
// never passes a check that did not run.
#include <QString>
#include <functional>

namespace vx {

struct EnlacesDelLogin {
    // Shows FrmAutentificar modally; true when the user confirmed the profile (the
    // form then has set bAutentificado).
    std::function<bool()> muestraFrmAutentificar;
    // Upgrades the Local platform database; normally ends the program, returns only
    // after a failure.
    std::function<void()> procesoDeActualizacionDeBaseDeDatos;
    // Shows the USB panel; true when a removable drive was listed.
    std::function<bool()> sincronizarDesdeUSB;
    // True when the login may go on; otherwise it has told the user what to do.
    std::function<bool()> validaFechaDeUltimaSincronizacion;
    // Cloud validation with the trimmed ID, user name and password; the outcome is
    // bAccesoValido. Left empty, the login runs vx::ValUserPassWeb itself.
    std::function<void(const QString& id, const QString& usuario, const QString& contrasena)> valUserPassWeb;
};

EnlacesDelLogin& enlacesDelLogin();
void reiniciaEnlacesDelLogin();

// The calls the login makes. They keep the procedures' names in their own namespace,
// so the real procedures can land under vx:: and be installed above.
namespace enlace {
bool MuestraFrmAutentificar();
void ProcesoDeActualizacionDeBaseDeDatos();
bool SincronizarDesdeUSB();
bool ValidaFechaDeUltimaSincronizacion();
void ValUserPassWeb(const QString& id, const QString& usuario, const QString& contrasena);
}  // namespace enlace

}  // namespace vx
