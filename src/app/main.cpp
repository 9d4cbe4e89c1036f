// The launcher executable: application object, services and the start-up.
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/ComposicionDelLanzador.h"
#include "core/Credenciales.h"
#include "core/PlatformContext.h"
#include "gui/FuentesEnSegundoPlano.h"
#include "gui/LauncherApplication.h"
#include "platform/Error.h"
#include "platform/ProgramEnd.h"
#include "platform/Settings.h"
#include "startup/AvisoDeAjustes.h"
#include "startup/Main.h"

int main(int argc, char** argv) {
    vx::gui::FuentesEnSegundoPlano fuentes;
    vx::gui::LauncherApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ORVXLogIn"));

    // Dates and numbers follow the workstation (Spanish); the standard dialogs speak Spanish.
    QLocale::setDefault(QLocale::system());
    QTranslator qtbase;
    if (qtbase.load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtbase);

    try {
        // The message boxes are the window system's from here on, also for the settings' own.
        vx::app::ComponeElLanzador();
        // A file that cannot be read, or that others could have changed, is not used at all.
        if (const QString problema = vx::Settings::fileProblem(vx::Settings::settingsFile()); !problema.isEmpty()) {
            vx::Settings::instance().clear();
            throw vx::Error(vx::err::PathFileAccess, problema);
        }
        vx::credenciales().setPasswordBD(vx::Settings::instance().value(vx::setting::JetPassword));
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
