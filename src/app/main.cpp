// The launcher executable: application object, services and the start-up.
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "gui/FrmAutentificar.h"
#include "gui/FrmLogIn.h"
#include "gui/FuentesEnSegundoPlano.h"
#include "gui/QtScreen.h"
#include "gui/LauncherApplication.h"
#include "gui/QtDialogs.h"
#include "platform/Error.h"
#include "platform/ProgramEnd.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "startup/AvisoDeAjustes.h"
#include "startup/Main.h"
#include "startup/PlatformContext.h"
#include "login/Enlaces.h"
#include "login/LoginFlow.h"
#include "maintenance/Repair.h"
#include "maintenance/Upgrade.h"
#include "login/Recordar.h"
#include "workstation/EntornoVeltrano.h"

int main(int argc, char** argv) {
    vx::gui::FuentesEnSegundoPlano fuentes;
    vx::gui::LauncherApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ORVXLogIn"));

    // Dates and numbers follow the workstation (Spanish); the standard dialogs speak Spanish.
    QLocale::setDefault(QLocale::system());
    QTranslator qtbase;
    if (qtbase.load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtbase);

    vx::services().dialogs = std::make_shared<vx::QtDialogs>();
    vx::setScreen(std::make_shared<vx::gui::QtScreen>());

    try {
        // A file that cannot be read, or that others could have changed, is not used at all.
        if (const QString problema = vx::Settings::fileProblem(vx::Settings::settingsFile()); !problema.isEmpty()) {
            vx::Settings::instance().clear();
            throw vx::Error(vx::err::PathFileAccess, problema);
        }
        vx::ctx().sPasswordBD = vx::Settings::instance().value(vx::setting::JetPassword);

        vx::PasosDeInicio& pasos = vx::pasosDeInicio();
        pasos.muestraFrmLogIn = [] {
            vx::gui::FrmLogIn* form = vx::gui::FrmLogIn::muestra();
            form->setOnEntrar([] { vx::cmdAceptar_Click(); });
            form->setOnReparar([] { vx::mnuReparar_Click(); });
            vx::InstalaFrmAutentificar(form);
        };
        vx::enlacesDelLogin().procesoDeActualizacionDeBaseDeDatos = [] { vx::ProcesoDeActualizacionDeBaseDeDatos(); };
        pasos.configuraElEntorno = [] { vx::ConfiguraElEntornoParaVeltranoApp(); };
        pasos.leeIDParaRecordar = [] { return vx::LeeIDParaREcordar(); };
        pasos.leeUsuarioyContrasenaAnteriores = [](QString& usuario, QString& contrasena) {
            return vx::LeeUsuarioyContrasenaAnteriores(usuario, contrasena);
        };

        vx::Main();
    } catch (const vx::ProgramEnd& end) {
        vx::gui::LauncherApplication::terminaElProceso(end.exitCode);
    } catch (const vx::Error& e) {
        // The settings cannot be used: Main has nothing to start with.
        vx::AvisaAjustesIlegibles(e.number(), e.text());
        vx::gui::LauncherApplication::terminaElProceso(1);
    }
    return QApplication::exec();
}
