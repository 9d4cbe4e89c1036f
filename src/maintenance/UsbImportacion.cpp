// "Actualizar desde USB": the platform database prepared on the chosen drive replaces
// the local one.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include <QFile>
#include <QUuid>

#include "core/Dialogs.h"
#include "core/LoginView.h"
#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "core/Reinicio.h"
#include "database/ConnectionRegistry.h"
#include "maintenance/Publicidad.h"
#include "maintenance/SincronizacionUSB.h"
#include "maintenance/UsbUnidades.h"
#include "platform/Convert.h"
#include "platform/AtomicWrite.h"
#include "platform/Files.h"
#include "platform/SafeDir.h"
#include "platform/Settings.h"

namespace vx {
namespace {

const QString kReinicioDeParametros =
    QStringLiteral("UPDATE TBL_PARAMETROS SET IdSinc='0', BaseRespaldo=0, Synchronized='1', FirstTime='0'");

void cierra(db::Connection& cn) {
    if (cn.isOpen()) cn.close();
}

void abre(db::Connection& cn, const QString& ruta) {
    cn.setConnectionString(CadenaDeConexionJet(ruta, Settings::instance().value(setting::JetPassword)));
    cn.setMode(db::adModeShareDenyNone);
    cn.open();
}

// The new database is complete beside the old one: one rename puts it in place, so
// the old file is either intact or replaced, never half written.
// The new file takes the old one's group and mode, so that the other members keep
// their access.
void reemplaza(const QString& nuevo, const QString& destino) {
    const QString real = files::resolve(destino);
    if (files::exists(real) && files::isReadOnly(real)) throw Error(err::PermissionDenied, "Permiso denegado: " + destino);
    const atomic::Result hecho = atomic::publishFile(nuevo, real, atomic::sharingOf(real));
    if (!hecho.ok()) {
        const int e = hecho.errnum;
        const int numero = (e == EACCES || e == EPERM || e == EROFS) ? err::PermissionDenied
                           : e == ENOENT                            ? err::PathNotFound
                                                                    : err::PathFileAccess;
        throw Error(numero, "No se pudo reemplazar " + destino + ": " + hecho.reason);
    }
}

// Names of the regular files in the device's folder, in name order as a listing gives them.
QStringList basesDelDispositivo(const files::SafeDir& carpeta) {
    QStringList nombres;
    for (const QByteArray& nombre : carpeta.names()) {
        struct stat st;
        if (carpeta.entryInfo(nombre, st) && S_ISREG(st.st_mode)) nombres << QFile::decodeName(nombre);
    }
    std::sort(nombres.begin(), nombres.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return nombres;
}

// A temporary file next to the database, removed unless it became the database.
class ArchivoTemporal {
public:
    explicit ArchivoTemporal(const QString& rutaBD)
        : ruta_(files::folderOf(files::resolve(rutaBD)) + QStringLiteral("/.") + files::nameOf(rutaBD) +
                QStringLiteral(".usb-") + QUuid::createUuid().toString(QUuid::Id128).left(12)) {}
    ~ArchivoTemporal() {
        if (!publicado_) QFile::remove(ruta_);
    }
    const QString& ruta() const { return ruta_; }
    void publicado() { publicado_ = true; }

private:
    QString ruta_;
    bool publicado_ = false;
};

bool LaBaseAceptaEscrituras(db::Connection& local, const QString& ruta) {
    try {
        abre(local, ruta);
        local.beginTrans();
        bool confirmada = false;
        try {
            local.execute(QStringLiteral("CREATE TABLE VX_PRUEBA_DE_ESCRITURA (x INTEGER)"));
            confirmada = files::exists(ruta + QStringLiteral("-journal"));
        } catch (const Error&) {
        }
        local.rollbackTrans();
        return confirmada;
    } catch (const Error&) {
        // Opened read-only, or the journal could not be made: the folder does not take writes.
        return false;
    }
}

QString textoSinConfirmacion() {
    return "Veltrano encontró una situación en esta PC que no permite concluir la sincronización de la Base de "
           "datos del sistema desde el dispositivo USB." +
           kParrafo +
           "Intenta hacer clic secundario sobre el acceso directo de Veltrano ubicado en el Escritorio de Windows y "
           "selecciona el comando Ejecutar como Administrador." +
           kParrafo + "Si requieres apoyo, contacta al Centro de Atención Veltrano " +
           Settings::instance().value(setting::SupportContact, QString());
}

}  // namespace

void SincronizacionUSB::cmdCopiar_Click() {
    PlatformContext& c = ctx();
    ILoginView* lv = loginView();
    auto ocultaProgreso = [lv] {
        if (lv) lv->setProgressVisible(false);
    };
    Procedure p(QStringLiteral("FrmLogIn"), QStringLiteral("CmdCopiar_Click"));
    const bool ok = p.run([&] {
        p.step(100);
        if (lv) {
            lv->setProgress(20);
            lv->setProgressVisible(true);
            lv->refresh();
        }
        const QString unidad = estadoUSB().sUnidadUSB;
        const QString carpeta = CarpetaDeActualizacionUSB(unidad);
        p.step(110);
        // No drive chosen yet: there is no folder to look at (not the root of this PC).
        if (unidad.isEmpty() || !files::folderExists(carpeta)) {
            ocultaProgreso();
            MsgBox("No se encontró la carpeta de la actualización portable de parámetros en la unidad " + unidad, vbInformation);
            return;
        }

        p.step(120);
        // The device's folder below its root, never through a link and only on the
        // device itself.
        const files::SafeDir enElDispositivo =
            files::SafeDir::open(unidad).below(carpeta.mid(unidad.size() + 1), true);
        const QStringList archivos = basesDelDispositivo(enElDispositivo);
        QString archivoUSB;
        for (int i = 1; i <= archivos.size() && archivoUSB.isEmpty(); ++i) {
            if (lv) lv->setProgress(CInt(double(i) / double(archivos.size()) * 70.0 + 20.0));
            if (EsNombreDeBaseUSB(archivos.at(i - 1))) archivoUSB = archivos.at(i - 1);
        }
        if (archivoUSB.isEmpty()) {
            p.step(130);
            ocultaProgreso();
            MsgBox("En la ubicación " + unidad + "/" + " no se encontró una Base de datos Veltrano válida para este "
                   "proceso.", vbInformation);
            return;
        }

        p.step(200);
        if (c.cnLocalBD) cierra(*c.cnLocalBD);

        // The device's file is read once, into a file of this user beside the old
        // database; what is checked is that copy, and only that copy is used: the device
        // cannot change between the check and the use.
        p.step(230);
        ArchivoTemporal nuevo(c.sRutaBDLocal);
        const qint64 limite = qint64(Settings::instance().intValue(setting::UsbMaxDatabaseMb)) * 1024 * 1024;
        if (!files::copyOutOf(enElDispositivo, QFile::encodeName(archivoUSB), nuevo.ruta(), limite)) {
            ocultaProgreso();
            MsgBox("La Base de datos " + archivoUSB + " del dispositivo USB es más grande de lo permitido (" +
                       QString::number(limite / (1024 * 1024)) + " MB) y no se importó.",
                   vbInformation);
            return;
        }

        // Only a database prepared as a portable update may replace the local one.
        p.step(235);
        {
            db::Connection copia;
            abre(copia, nuevo.ruta());
            db::Recordset rs = copia.execute(QStringLiteral("SELECT IdSinc FROM TBL_PARAMETROS"));
            if (!rs.eof() && rs["IdSinc"].text() != QLatin1String("2")) {
                MsgBox("La Base de datos ubicada en " + kParrafo + unidad + "/Sincronizador Portable ID " +
                           c.sIdInstitucion + c.sTerminacionID + kParrafo +
                           "No corresponde a un actualizador portable Veltrano.", vbInformation);
                End();
            }
            rs.close();
            copia.close();
        }
        p.step(240);
        {
            db::Connection cn;
            abre(cn, nuevo.ruta());
            cn.execute(kReinicioDeParametros);
            cn.close();
        }
        p.step(250);
        reemplaza(nuevo.ruta(), c.sRutaBDLocal);
        nuevo.publicado();

        // Proof that the database in its own folder takes writes: while a write transaction
        // holds a changed page the engine keeps its rollback journal beside the file. The
        // change is a table made and rolled back, so it never depends on a row being there.
        p.step(260);
        if (!c.cnLocalBD) c.cnLocalBD = std::make_shared<db::Connection>();
        const bool escrituraConfirmada = LaBaseAceptaEscrituras(*c.cnLocalBD, files::resolve(c.sRutaBDLocal));
        p.step(270);
        cierra(*c.cnLocalBD);

        p.step(280);
        if (files::folderExists(CarpetaDePublicidadUSB(unidad))) CopiaArchivosDePublicidad(c.sRutaBDLocal);

        p.step(290);
        ocultaProgreso();
        if (!escrituraConfirmada) {
            MsgBox(textoSinConfirmacion(), vbInformation);
            End();
        }
        MsgBox("La Base de datos se actualizó correctamente." + kParrafo +
                   "El sistema se cerrará y será necesario que vuelvas a firmarte.", vbInformation);
        ReiniciaElLanzador(p.module(), p.name());
    });
    if (!ok) {
        ocultaProgreso();
        if (c.cnLocalBD) cierra(*c.cnLocalBD);
    }
}

}  // namespace vx
