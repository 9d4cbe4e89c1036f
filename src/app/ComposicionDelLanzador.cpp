/*
 * Composes the launcher's global wiring: ComponeElLanzador installs the Qt dialogs and screen and
 * fills the start-up steps and login links with this module's functions. MuestraFrmLogIn shows the
 * login window and, the first time a given window appears, wires its buttons and installs it.
 * Installation records the window as the login and repair view and sets the USB and profile-form
 * links. A property on the window stops a second install. Its seDescarta signal clears those
 * shared links again.
 */
#include "app/ComposicionDelLanzador.h"

#include <QPointer>

#include "core/LoginView.h"
#include "gui/FrmAutentificar.h"
#include "gui/FrmLogIn.h"
#include "gui/QtDialogs.h"
#include "gui/QtScreen.h"
#include "login/Enlaces.h"
#include "login/LoginFlow.h"
#include "login/Recordar.h"
#include "maintenance/Repair.h"
#include "maintenance/RepairView.h"
#include "maintenance/Upgrade.h"
#include "maintenance/UsbEnlaces.h"
#include "platform/Services.h"
#include "profile/Perfil.h"
#include "startup/Main.h"
#include "workstation/EntornoVeltrano.h"

namespace vx::app {
namespace {
// Dynamic property set on a FrmLogIn once installed; both install paths check it first.
const char* const kInstalada = "vxVentanaInstalada";

// What InstalaLaVentanaDeLogin linked to a window, taken back when it goes.
void QuitaLaVentanaDeLogin(const ILoginView* vista, const IRepairView* reparacion) {
    // Cleared only while still pointing at this window, so a view installed later by another
    // window survives.
    if (loginView() == vista) setLoginView(nullptr);
    if (repairView() == reparacion) setRepairView(nullptr);
    EnlacesDelLogin& e = enlacesDelLogin();
    e.sincronizarDesdeUSB = nullptr;
    e.validaFechaDeUltimaSincronizacion = nullptr;
    e.muestraFrmAutentificar = nullptr;
    setFormularioDeAutentificacion(nullptr);
}
}  // namespace

void InstalaFrmAutentificar(QWidget* frmLogIn) {
    // QPointer yields null once the login window is destroyed, so the profile form then opens
    // without a parent.
    QPointer<QWidget> llamador(frmLogIn);
    setFormularioDeAutentificacion([llamador] {
        FrmAutentificar form(llamador.data());
        form.exec();
    });
    enlacesDelLogin().muestraFrmAutentificar = &MuestraFormularioDeAutentificacion;
}

void InstalaLaVentanaDeLogin(gui::FrmLogIn* form) {
    if (!form || form->property(kInstalada).toBool()) return;
    form->setProperty(kInstalada, true);
    setLoginView(form);
    setRepairView(form);
    InstalaEnlacesDeSincronizacion(form->usb());
    InstalaFrmAutentificar(form);
    const ILoginView* vista = form;
    const IRepairView* reparacion = form;
    // The pointers are only compared by address, never dereferenced, so this still works while the
    // window is being discarded.
    QObject::connect(form, &gui::FrmLogIn::seDescarta, [vista, reparacion] { QuitaLaVentanaDeLogin(vista, reparacion); });
}

gui::FrmLogIn* MuestraFrmLogIn() {
    gui::FrmLogIn* form = gui::FrmLogIn::muestra();
    // A window returned again by muestra keeps its first wiring; the callbacks are not set twice.
    if (!form->property(kInstalada).toBool()) {
        form->setOnEntrar([] { cmdAceptar_Click(); });
        form->setOnReparar([] { mnuReparar_Click(); });
        InstalaLaVentanaDeLogin(form);
    }
    return form;
}

void ComponeElLanzador() {
    services().dialogs = std::make_shared<QtDialogs>();
    setScreen(std::make_shared<gui::QtScreen>());

    PasosDeInicio& pasos = pasosDeInicio();
    pasos.muestraFrmLogIn = [] { MuestraFrmLogIn(); };
    pasos.configuraElEntorno = [] { ConfiguraElEntornoParaVeltranoApp(); };
    pasos.leeIDParaRecordar = [] { return LeeIDParaREcordar(); };
    pasos.leeUsuarioyContrasenaAnteriores = [](QString& usuario, QString& contrasena) {
        return LeeUsuarioyContrasenaAnteriores(usuario, contrasena);
    };
    enlacesDelLogin().procesoDeActualizacionDeBaseDeDatos = [] { ProcesoDeActualizacionDeBaseDeDatos(); };
}

}  // namespace vx::app
