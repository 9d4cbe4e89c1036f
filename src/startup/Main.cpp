/*
 * Runs the launcher start-up as one Procedure. The order is: colours, leftover temporaries, the
 * login window, the database connections, the institution profile, the environment and libraries.
 * It ends with a branch on iVersionPlataforma that arms tmrInicio. Steps that live outside this
 * library come through the PasosDeInicio hooks, kept in a function-local static and skipped when
 * unset. Main can be re-entered with bReiniciando set, and then it arms no timer. A failed run
 * ends the program.
 */
#include "startup/Main.h"

#include "core/Credenciales.h"
#include "core/LoginView.h"
#include "core/Palette.h"
#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "core/Version.h"
#include "database/ConnectionRegistry.h"
#include "database/PlatformProfile.h"
#include "login/ConnLocalBD.h"
#include "platform/Settings.h"
#include "startup/TemporalesEnSegundoPlano.h"
#include "startup/AvisoDeBloqueos.h"
#include "startup/TemporalesHuerfanos.h"
#include "workstation/EntornoVeltrano.h"
#include "workstation/InstalaLibrerias.h"

namespace vx {

PasosDeInicio& pasosDeInicio() {
    static PasosDeInicio pasos;
    return pasos;
}

QString TituloDelSistema(int iVersionPlataforma) {
    return QStringLiteral("Veltrano: Login - Versión ") + QLatin1Char(' ') + QString::number(kVersionMayor) +
           QStringLiteral(" - Compilación ") + QString::number(kRevision) +
           (iVersionPlataforma == 1 ? QStringLiteral(" (Local)") : QStringLiteral(" (Cloud)"));
}

void InicializaVariablesDeCompatibilidadConOtrosProyectos() {
    Procedure p("GenCode", "InicializaVariablesDeCompatibilidadConOtrosProyectos");
    p.run([&] {
        PlatformContext& c = ctx();
        p.step(100);
        c.bPrimeraVez = true;
        c.iIntentosSesion = 0;
        p.step(110);
        c.sTituloFormulario = TituloDelSistema(c.iVersionPlataforma);
    });
}

namespace {

void armaTmrInicio() {
    if (ILoginView* v = loginView()) v->enableTmrInicio();
}

}  // namespace

void Main() {
    Procedure p("GenCode", "Main");
    PasosDeInicio& pasos = pasosDeInicio();
    const bool ok = p.run([&] {
        p.step(100);
        CargaColoresOficiales();
        // What a killed launcher left in the program's own folders goes first.
        BorraTemporalesHuerfanos(CarpetasConTemporales(QString()));

        // The window's own failures are logged by the window and never stop the start-up.
        p.step(110);
        try {
            // Only ProgramEnd is rethrown, so a request to end the program still ends it. Every
            // other exception from showing the window is swallowed here.
            if (pasos.muestraFrmLogIn) pasos.muestraFrmLogIn();
        } catch (const ProgramEnd&) {
            throw;
        } catch (...) {
        }

        p.step(120);
        CreaInstansciasDeConexionABasesDeDatos();
        p.step(130);
        credenciales().setPasswordBD(Settings::instance().value(setting::JetPassword));
        // Session and access records name the workstation by it.
        ctx().sEtiquetaDeEquipo = EtiquetaDeEquipo();

        p.step(140);
        // The profile is read only when the platform database opens. Otherwise iVersionPlataforma
        // keeps whatever value it already held for the branch below.
        if (ConectaVXDataBase()) {
            p.step(150);
            LeePerfilDeLaInstitucionYVersionDeLaPlataforma();
        }

        p.step(160);
        // This runs after the profile read because the title depends on iVersionPlataforma.
        InicializaVariablesDeCompatibilidadConOtrosProyectos();

        p.step(170);
        if (pasos.configuraElEntorno) pasos.configuraElEntorno();

        p.step(180);
        // A failed library install ends the program here, before any timer is armed.
        if (!InstalaLibrerias()) End();

        p.step(190);
        PlatformContext& c = ctx();
        switch (c.iVersionPlataforma) {
            case 1:
                c.bPrimeraVez = true;
                p.step(200);
                if (HayConexion()) {
                    // The lock check only starts a background task, so it does not delay
                    // ConnLocalBD.
                    AvisaSiLosBloqueosNoLleganAlServidor(c.sRutaBDLocal);
                    c.bConexionInicial = true;
                    p.step(210);
                    ConnLocalBD();
                    // The database folder is known only now. It may be a slow share: the
                    // window does not wait for its listing.
                    BorraTemporalesEnSegundoPlano(CarpetasConTemporales(c.sRutaBDLocal));
                    // Without a connection, tmrInicio is still armed when bSinRutaBD is set, so
                    // that its tick can ask for a folder. Any other unconnected case arms nothing.
                    if (!c.bReiniciando) armaTmrInicio();
                } else if (c.bSinRutaBD && !c.bReiniciando) {
                    // No folder is known: the tick asks for one.
                    armaTmrInicio();
                }
                break;
            case 2:
                p.step(220);
                armaTmrInicio();
                break;
            default:
                break;
        }
    });
    // A false return from run ends the program.
    if (!ok) End();
}

}  // namespace vx
