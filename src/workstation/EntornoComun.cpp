/*
 * Helpers for the workstation steps: a pause that keeps the window responsive, folder emptying
 * where each file can fail on its own, the Recursos check that can end the program, and the list
 * of the user's desktops without duplicates.
 */
#include "workstation/EntornoComun.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/Dialogs.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Files.h"

namespace vx::entorno {

void pausa() {
    vx::doEvents();
    vx::pause(1000);
}

void vaciaCarpeta(const QString& carpeta, const QString& patron) {
    QStringList archivos;
    // A folder that cannot be listed is left as it is. Names are joined to the resolved path, so
    // each delete uses the spelling found on disk.
    if (!ignoraFallas([&] { archivos = files::listFiles(carpeta, patron); })) return;
    const QString real = files::resolve(carpeta);
    for (const QString& archivo : archivos)
        ignoraFallas([&] { files::deleteFile(real + "/" + archivo); });
}

QString carpetaDeRecursos() { return files::resolve(userDataFolder() + QStringLiteral("/Recursos")); }

void preparaRecursos(bool pausaAlCrear) {
    const QString recursos = carpetaDeRecursos();
    if (!files::folderExists(recursos)) {
        ignoraFallas([&] { files::createFolder(recursos); });
        if (pausaAlCrear) pausa();
    } else {
        vaciaCarpeta(recursos);
    }
    // Checked again after creating or emptying the folder: only a folder that really exists lets
    // the start-up go on.
    if (!files::folderExists(recursos)) {
        MsgBox(QStringLiteral("No se puede iniciar Veltrano porque la ubicación\r\n") + userDataFolder() +
                   QStringLiteral("\r\n\r\nNO tiene permisos de escritura."),vbInformation);
        End();
    }
}

QStringList escritoriosDelUsuario() {
    const QString home = QDir::homePath();
    QStringList candidatos;
    const QString sesion = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Some sessions name the home folder itself as the desktop: that is no desktop to clean.
    if (!sesion.isEmpty() && QDir(sesion) != QDir(home)) candidatos << sesion;
    candidatos << home + QStringLiteral("/Desktop") << home + QStringLiteral("/Escritorio");

    QStringList escritorios, vistos;
    for (const QString& c : candidatos) {
        const QString real = files::resolve(c);
        if (!files::folderExists(real)) continue;
        // Compared by canonical path, so a desktop reached through a link is kept only once; the
        // resolved path is what gets returned, not the canonical one.
        const QString canonica = QFileInfo(real).canonicalFilePath();
        if (vistos.contains(canonica)) continue;
        vistos << canonica;
        escritorios << real;
    }
    return escritorios;
}

}  // namespace vx::entorno
