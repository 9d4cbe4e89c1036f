#pragma once
// The files of a platform database folder that the repair and the upgrade work with.
// Derived names change only the file name ("VXDBMSLOCALDAÑADA.MDB" beside the
// database), never the folder; every name is found in any letter case.
#include <QString>
#include <QStringList>

namespace vx {

struct ArchivosDeLaBD {
    QString carpeta;       // F: the database folder, without a trailing separator
    QString base;          // "VXDBMSLocal.vxx" (sRutaBDLocal)
    QString companero;     // "VXDBMSLocal.mdb", never modified
    QString bloqueo;       // "VXDBMSLOCAL.LDB"
    QString danadaMdb;     // "VXDBMSLOCALDAÑADA.MDB": the working copy the rebuild reads
    QString danadaVxx;     // "VXDBMSLOCALDAÑADA.VXX": the damaged database after a rebuild
    QString danadaLdb;     // "VXDBMSLOCALDAÑADA.LDB"
    QString reconstruida;  // where the rebuild writes before the result takes the database's place
    QString respaldo;      // "VXDBMSLocalBKP.vxx": the upgrade's copy of the old database
    QString nueva;         // "VXDBMSLocalNueva.vxx": the upgrade's new database while it is filled

    static ArchivosDeLaBD de(const QString& sRutaBDLocal);
};

// The side files that lock or journal a database file: the Jet lock file named by
// the folder's convention and the engine's rollback journal beside the file.
QStringList ArchivosDeBloqueo(const QString& archivoBD, const QString& archivoLdb);

}  // namespace vx
