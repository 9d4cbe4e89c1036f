#include <QDir>

#include "core/Procedure.h"
#include "platform/Files.h"
#include "workstation/EntornoComun.h"
#include "workstation/EntornoVeltrano.h"

namespace vx {

// Copies of the platform's program folders that a compatibility layer redirected into
// the user's VirtualStore; stale copies there would shadow the installed files.
void InspeccionaLaCarpetaVirtualStore() {
    Procedure p("ProcesosComunes", "InspeccionaLaCarpetaVirtualStore");
    p.run([&] {
        const QString store = QDir::homePath() + QStringLiteral("/AppData/Local/VirtualStore/");
        int paso = 100;
        for (const char* programas : {"Program Files", "Program Files (x86)"}) {
            p.step(paso);
            paso += 10;
            const QString carpeta = files::resolve(store + QLatin1String(programas));
            if (!files::folderExists(carpeta)) continue;
            for (const QString& sub : files::listFolders(carpeta)) {
                if (!sub.toUpper().contains(QLatin1String("VELTRANO"))) continue;
                entorno::ignoraFallas([&] { files::deleteFolder(carpeta + "/" + sub); });
                entorno::pausa();
            }
        }
    });
}

}  // namespace vx
