#include "core/Procedure.h"
#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "workstation/EntornoComun.h"
#include "workstation/EntornoVeltrano.h"

namespace vx {

using entorno::ignoraFallas;

void MuestraBarradeTareasDeWindows() {
    Procedure p("ProcesosComunes", "MuestraBarradeTareasDeWindows");
    p.run([&] {
        // The taskbar is never hidden on Linux: nothing to show again.
        p.step(100);
        entorno::preparaRecursos(false);

        // The platform's project folders left on the desktop, read-only contents too.
        p.step(120);
        const QStringList escritorios = entorno::escritoriosDelUsuario();
        if (!escritorios.isEmpty()) {
            for (const char* nombre : {"Proyecto_VXLN", "Mis Proyectos_VXP"}) {
                const QString carpeta = escritorios.first() + "/" + QLatin1String(nombre);
                if (files::folderExists(carpeta)) ignoraFallas([&] { files::deleteFolder(carpeta, true); });
            }
        }

        p.step(130);
        entorno::vaciaCarpeta(userDataFolder(), QStringLiteral("*.PDF"));
    });
}

}  // namespace vx
