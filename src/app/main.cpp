// The launcher executable: application object, services and the start-up.
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/ComposicionDelLanzador.h"
#include "gui/FuentesEnSegundoPlano.h"
#include "gui/LauncherApplication.h"
#include "platform/Error.h"
#include "platform/ProgramEnd.h"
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
        vx::app::ComponeElLanzador();
        vx::Main();
    } catch (const vx::ProgramEnd& end) {
        vx::gui::LauncherApplication::terminaElProceso(end.exitCode);
    } catch (const vx::Error&) {
        // A missing setting: Main has nothing to start with.
        vx::gui::LauncherApplication::terminaElProceso(1);
    }
    return QApplication::exec();
}
