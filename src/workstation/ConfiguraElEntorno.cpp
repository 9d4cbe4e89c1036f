/*
 * Prepares the workstation before the platform runs, in a fixed order. It checks the screen,
 * removes leftover project and redirected folders, runs the taskbar and mail-settings steps,
 * resets Recursos, clears the exercise temporaries, makes sure the user's working folders exist
 * and finally runs the viewer registry step.
 */
#include "core/Dialogs.h"
#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "platform/Screen.h"
#include "workstation/EntornoComun.h"
#include "workstation/EntornoVeltrano.h"

namespace vx {
namespace {

using entorno::ignoraFallas;

QString preguntaDeResolucion(int ancho, int alto) {
    return QStringLiteral("Este equipo tiene una resolución de pantalla de ") + QString::number(ancho) +
           QStringLiteral(" x ") + QString::number(alto) + QStringLiteral(" pixeles.") +
           QStringLiteral("\r\n\r\nVeltrano se ve mejor con una resolución mínima de 1024 x 768.") +
           QStringLiteral("\r\n\r\nSi decides trabajar con la resolución actual puede ser que no veas bien "
                          "todos los elementos del sistema.") +
           QStringLiteral("\r\n\r\n\r\n¿Deseas continuar con la resolución actual?");
}

// A screen narrower than the panels were drawn for: the user decides whether to go on.
// An unknown size asks nothing.
void RevisaLaResolucion() {
    const int ancho = screen().widthPx();
    const int alto = screen().heightPx();
    if (ancho <= 0 || alto <= 0) return;
    // Stored before the question, so the rest of the program knows the size whenever the user goes
    // on.
    ctx().sngAltoPantallaPx = float(alto);
    ctx().sngAnchoPantallaPx = float(ancho);
    // Only the width decides: 800 x 600 asks, 1280 x 720 does not; answering No ends the program.
    if (ancho < 1024 && MsgBox(preguntaDeResolucion(ancho, alto), vbYesNo | vbInformation) == vbNo) End();
}

void EliminaLasCarpetasDeProyectoDelEscritorio() {
    for (const QString& escritorio : entorno::escritoriosDelUsuario()) {
        // Proyecto_VXLN is removed on each desktop found; a failed removal leaves it for the next
        // start.
        const QString carpeta = escritorio + QStringLiteral("/Proyecto_VXLN");
        if (files::folderExists(carpeta)) ignoraFallas([&] { files::deleteFolder(carpeta); });
    }
}

}  // namespace

void ConfiguraElEntornoParaVeltranoApp() {
    Procedure p("GenCode", "ConfiguraElEntornoParaVeltranoApp");
    p.run([&] {
        p.step(100);
        RevisaLaResolucion();

        p.step(110);
        EliminaLasCarpetasDeProyectoDelEscritorio();

        p.step(120);
        InspeccionaLaCarpetaVirtualStore();

        p.step(130);
        MuestraBarradeTareasDeWindows();

        p.step(140);
        RegresaElEntornoDeOutlook();

        p.step(150);
        // Runs before step 170 because it ends the program when the user data folder cannot be
        // written, so nothing is created there after that.
        entorno::preparaRecursos(true);

        p.step(160);
        const QString app = userDataFolder();
        EliminaLosArchivosTemporales(app);
        EliminaLosArchivosTemporales(app + QStringLiteral("/Visor"));

        p.step(170);
        for (const char* carpeta : {"Project", "Visor/Project", "Power Query", "Visor/Power Query"}) {
            const QString ruta = app + "/" + QLatin1String(carpeta);
            // Only missing folders are created, and each creation is followed by a one-second
            // pause.
            if (files::folderExists(ruta)) continue;
            files::createFolder(ruta);
            entorno::pausa();
        }

        p.step(180);
        CreaLasLlavesDelRegistroParaElVisor();
    });
}

}  // namespace vx
