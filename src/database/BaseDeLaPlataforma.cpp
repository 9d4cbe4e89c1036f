/*
 * Answers questions about the Local platform database as files: where it sits in the machine data
 * folder, what folder a database path names, whether a path is on a local drive and whether the
 * rebuild engine is available. The last two run inside procedures, so a failure is logged and
 * yields false.
 */
#include "database/BaseDeLaPlataforma.h"

#include "core/Procedure.h"
#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "platform/Services.h"

namespace vx {

QString RutaEnLaCarpetaDelPrograma(const char* archivo) {
    return machineDataFolder() + "/" + QString::fromLatin1(archivo);
}

bool BDEnLaCarpetaDelPrograma() {
    return files::exists(RutaEnLaCarpetaDelPrograma(kArchivoBD)) &&
           files::exists(RutaEnLaCarpetaDelPrograma(kArchivoBDCompanero));
}

QString CarpetaDeLaBD(const QString& rutaBD) {
    QString carpeta = rutaBD;
    const QString nombre = QString::fromLatin1(kArchivoBD);
    // The match ignores letter case, so "C:/VX/vxdbmslocal.VXX" becomes "C:/VX/". A path naming
    // any other file keeps its whole text.
    if (carpeta.endsWith(nombre, Qt::CaseInsensitive)) carpeta.chop(nombre.size());
    while (carpeta.size() > 1 && (carpeta.endsWith('/') || carpeta.endsWith('\\'))) carpeta.chop(1);
    return carpeta;
}

bool InstaladoEnDiscoLocal(const QString& path) {
    bool result = false;
    Procedure p("ProcesosComunes", "InstaladoEnDiscoLocal");
    p.run([&] {
        p.step(100);
        // A UNC path answers false without asking the drive service.
        if (path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"))) return;
        p.step(110);
        // Without a drive service the answer stays false.
        if (!services().drives) return;
        result = services().drives->isLocalPath(path);
    });
    return result;
}

bool bTieneAccessInstalado() {
    bool result = false;
    Procedure p("ProcesosComunes", "bTieneAccessInstalado");
    p.run([&] {
        p.step(100);
        result = db::rebuildEngineAvailable();
    });
    return result;
}

}  // namespace vx
