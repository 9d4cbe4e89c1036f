/*
 * Drives the login window through its start-up. AlTerminarElSplash runs when the splash ends and
 * arms either Timer2 or Timer3. AlIniciarElPanel runs on Timer3. Cloud mode (iVersionPlataforma 2)
 * and Local mode (1) take separate paths. Any other value only sets up the panel and the focus.
 */
#include "startup/InicioDelLogin.h"

#include "core/Dialogs.h"
#include "core/LoginView.h"
#include "core/PlatformContext.h"
#include "login/ConnLocalBD.h"
#include "login/TeclasDelLogin.h"
#include "platform/Clock.h"
#include "platform/ProgramEnd.h"
#include "startup/Main.h"
#include "startup/SeleccionDeRuta.h"

namespace vx {
namespace {

void reglaDeRecordarUsuario(ILoginView& v) {
    ignora([&] { ReglaDeRecordarUsuarioAlIniciar(v, pasosDeInicio().leeUsuarioyContrasenaAnteriores); });
}

}  // namespace

void AlTerminarElSplash(ILoginView& v) {
    const PlatformContext& c = ctx();
    if (c.iVersionPlataforma == 2) {
        ignora([&] { v.setIdFieldsVisible(true); });
        ignora([&] { v.setEntrarEnabled(true); });
        ignora([&] {
            const auto& lee = pasosDeInicio().leeIDParaRecordar;
            v.setIdText(lee ? lee() : QString());
        });
        reglaDeRecordarUsuario(v);
        ignora([&] { v.setStatusText("Escribe tu ID, Nombre de usuario y Contraseña y haz clic en 'Entrar'"); });
        // Pending window events are processed twice before Timer3 is armed.
        doEvents();
        doEvents();
        v.enableTimer3();
    } else if (c.iVersionPlataforma == 1) {
        bool hayRuta = false;
        ignora([&] { hayRuta = HayRutaALaBDLocal(); });
        // Local mode arms Timer3 only when a server path is stored and bSinRutaBD is clear.
        // Otherwise Timer2 opens the folder window instead.
        if (hayRuta && !ctx().bSinRutaBD) {
            doEvents();
            reglaDeRecordarUsuario(v);
            doEvents();
            v.enableTimer3();
        } else {
            v.enableTimer2();
        }
    }
    ignora([&] { v.setLoginPanelVisible(true); });
    ignora([&] { v.setLogoTop(480); });
    ignora([&] { v.setIniciandoVisible(false); });
    ignora([&] { v.setAnimationEnabled(false); });
    ignora([&] {
        // Focus goes to the ID box only when it is both empty and visible; in every other case it
        // goes to the user box.
        if (v.idText().isEmpty() && v.idFieldsVisible())
            v.focusField(ILoginView::Field::Id);
        else
            v.focusField(ILoginView::Field::User);
    });
}

void AlIniciarElPanel(ILoginView& v) {
    doEvents();
    const PlatformContext& c = ctx();
    if (c.iVersionPlataforma == 2) {
        ignora([&] {
            if (v.idText().isEmpty()) v.focusField(ILoginView::Field::Id);
        });
        return;
    }
    ignora([&] { v.focusField(ILoginView::Field::User); });
    // In Local mode the damaged-database handling runs only when bBDDanada is set.
    if (!c.bBDDanada) return;
    bool enEstaPC = false;
    ignora([&] { enEstaPC = InstaladoEnDiscoLocal(c.sRutaBDLocal); });
    // The repair panel is offered only when sRutaBDLocal is on this machine's local disk.
    // Elsewhere a notice sends the user to the machine that holds the database.
    if (enEstaPC) {
        ignora([&] { v.showRepairPanelOnStart(); });
        ignora([&] { v.setStatusText("Haz clic en 'Intentar Reparar la Base de Datos ahora'"); });
        ignora([&] { v.refresh(); });
    } else {
        MsgBox("El sistema detectó que la Base de datos Veltrano está dañada y requiere ser reparada.\r\n\r\n"
               "Para hacerlo, dirígete al equipo que contiene la Base de datos Veltrano e ingrese al sistema con "
               "claves de Administrador Veltrano o ponte en contacto con el Centro de Atención Veltrano.", vbInformation);
    }
}

}  // namespace vx
