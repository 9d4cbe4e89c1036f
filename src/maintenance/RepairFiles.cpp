/*
 * Derives, from the path of the local database, the paths of the files in its folder that the
 * repair and the upgrade touch, each looked up through files::resolve, plus the lock and journal
 * pair of any database file.
 */
#include "maintenance/RepairFiles.h"

#include "login/ConnLocalBD.h"
#include "platform/Files.h"

namespace vx {

ArchivosDeLaBD ArchivosDeLaBD::de(const QString& sRutaBDLocal) {
    ArchivosDeLaBD a;
    a.carpeta = CarpetaDeLaBD(sRutaBDLocal);
    auto en = [&](const QString& nombre) { return files::resolve(a.carpeta + '/' + nombre); };
    a.base = files::resolve(sRutaBDLocal);
    a.companero = en(QString::fromLatin1(kArchivoBDCompanero));
    a.bloqueo = en(QStringLiteral("VXDBMSLOCAL.LDB"));
    a.danadaMdb = en(QStringLiteral("VXDBMSLOCALDAÑADA.MDB"));
    a.danadaVxx = en(QStringLiteral("VXDBMSLOCALDAÑADA.VXX"));
    a.danadaLdb = en(QStringLiteral("VXDBMSLOCALDAÑADA.LDB"));
    // Not passed through files::resolve, so this name is used exactly as composed here.
    a.reconstruida = a.carpeta + QStringLiteral("/VXDBMSLocal.vxx.reconstruida");
    a.respaldo = en(QStringLiteral("VXDBMSLocalBKP.vxx"));
    a.nueva = en(QStringLiteral("VXDBMSLocalNueva.vxx"));
    return a;
}

QStringList ArchivosDeBloqueo(const QString& archivoBD, const QString& archivoLdb) {
    return {archivoLdb, files::resolve(archivoBD + QStringLiteral("-journal"))};
}

}  // namespace vx
