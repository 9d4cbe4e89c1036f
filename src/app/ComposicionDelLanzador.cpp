#include "app/ComposicionDelLanzador.h"

#include "gui/FrmAutentificar.h"
#include "gui/FrmLogIn.h"
#include "gui/QtDialogs.h"
#include "gui/QtScreen.h"
#include "login/Enlaces.h"
#include "login/LoginFlow.h"
#include "login/Recordar.h"
#include "maintenance/Repair.h"
#include "maintenance/Upgrade.h"
#include "platform/Services.h"
#include "startup/Main.h"
#include "workstation/EntornoVeltrano.h"

namespace vx::app {

void ComponeElLanzador() {
    services().dialogs = std::make_shared<QtDialogs>();
    setScreen(std::make_shared<gui::QtScreen>());

    PasosDeInicio& pasos = pasosDeInicio();
    pasos.muestraFrmLogIn = [] {
        gui::FrmLogIn* form = gui::FrmLogIn::muestra();
        form->setOnEntrar([] { cmdAceptar_Click(); });
        form->setOnReparar([] { mnuReparar_Click(); });
        InstalaFrmAutentificar(form);
    };
    enlacesDelLogin().procesoDeActualizacionDeBaseDeDatos = [] { ProcesoDeActualizacionDeBaseDeDatos(); };
    pasos.configuraElEntorno = [] { ConfiguraElEntornoParaVeltranoApp(); };
    pasos.leeIDParaRecordar = [] { return LeeIDParaREcordar(); };
    pasos.leeUsuarioyContrasenaAnteriores = [](QString& usuario, QString& contrasena) {
        return LeeUsuarioyContrasenaAnteriores(usuario, contrasena);
    };
}

}  // namespace vx::app
