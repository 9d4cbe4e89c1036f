/*
 * Checks on a background worker whether the mount of the database folder keeps file locks local,
 * and logs a warning when it does.
 */
#include "startup/AvisoDeBloqueos.h"

#include <QFile>
#include <QThreadPool>

#include "core/ErrorLog.h"
#include "platform/Drives.h"
#include "platform/MountLocks.h"
#include "database/BaseDeLaPlataforma.h"

namespace vx {

void AvisaSiLosBloqueosNoLleganAlServidor(const QString& rutaBD, const QString& tablaDeMontajes) {
    if (rutaBD.trimmed().isEmpty()) return;
    const QString carpeta = CarpetaDeLaBD(rutaBD);
    // The task captures copies of both strings, so it does not depend on the caller's arguments.
    // An unopenable mount table or an empty reason from locksStayHere ends the check without a log
    // entry.
    QThreadPool::globalInstance()->start([carpeta, tablaDeMontajes] {
        QFile tabla(tablaDeMontajes);
        if (!tabla.open(QIODevice::ReadOnly)) return;
        const QString motivo = locksStayHere(tabla.readAll(), resolvedPath(carpeta));
        if (motivo.isEmpty()) return;
        GrabaErrorEnLog("GenCode", "Main", QString(), QString(), 0, 0,
                        "La carpeta de la Base de datos " + carpeta + " está en " + motivo +
                            ". Dos equipos podrían escribir a la vez en la Base de datos y dañarla.",
                        "Monte la carpeta con bloqueos que lleguen al servidor (cifs sin nobrl, nfs con lock).");
    });
}

}  // namespace vx
