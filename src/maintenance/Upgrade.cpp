#include "maintenance/Upgrade.h"

#include "core/Dialogs.h"
#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "core/Version.h"
#include "database/CreaRecursoPrin.h"
#include "login/ConnLocalBD.h"
#include "login/Sesion.h"
#include "maintenance/FolderSecurity.h"
#include "maintenance/MaintenanceSupport.h"
#include "maintenance/RepairFiles.h"
#include "maintenance/RepairView.h"
#include "platform/AppPaths.h"
#include "platform/AtomicWrite.h"
#include "platform/Files.h"
#include "platform/SafeDir.h"
#include "platform/Services.h"
#include "platform/Settings.h"

namespace vx {

namespace {

QString textoDeRechazo(const QString& requisito) {
    return QStringLiteral("Veltrano ha detectado una nueva versión del sistema y requiere actualizar la Base de datos "
                          "del Servidor Local.") +
           kParrafo + requisito + kParrafo + QStringLiteral("\r\n") +
           QStringLiteral("Si requieres ayuda contacta al Centro de Atención Veltrano. ") + '(' +
           Settings::instance().value(setting::SupportContact, QString()) + ')';
}

const QString kEnElEquipoDeLaBase = QStringLiteral(
    "Para realizar este proceso es necesario que ingreses a Veltrano en el equipo en el que se encuentra la Base de "
    "datos usando una cuenta de Windows con privilegios de Administrador.");
const QString kConPrivilegios = QStringLiteral(
    "Para realizar este proceso es necesario que ingreses en este equipo con una cuenta de Windows con privilegios de "
    "Administrador.");

[[noreturn]] void rechaza(const Strip& strip, const QString& requisito) {
    strip.hide();
    CierraYLiberaLasConexiones();
    MsgBox(textoDeRechazo(requisito), vbInformation);
    End();
}

void borraElMarcador() {
    SinImportarFallas([] {
        if (files::exists(RutaDelArchivoMarcador())) files::deleteFile(RutaDelArchivoMarcador(), true);
    });
}

void borraConSusBloqueos(const QString& archivo) {
    for (const QString& f : {archivo, archivo + QStringLiteral("-journal")})
        SinImportarFallas([&] {
            if (files::exists(f)) files::deleteFile(f, true);
        });
}

}  // namespace

void ProcesoDeActualizacionDeBaseDeDatos(const UpgradeOptions& options) {
    PlatformContext& c = ctx();
    const Strip strip(repairView());
    Procedure p(QStringLiteral("GenCode"), QStringLiteral("ProcesoDeActualizacionDeBaseDeDatos"));
    const ArchivosDeLaBD a = ArchivosDeLaBD::de(c.sRutaBDLocal);
    const QString app = userDataFolder();
    bool nuevaEnUso = false;         // the new database is being filled: a failure discards it
    bool seguridadQuitada = false;   // the folder must be shared again before leaving
    // After a failure the folder is shared again; the wait only keeps the marker tidy.
    auto compartirDeNuevo = [&] {
        SinImportarFallas([&] {
            IniciaLaUtileriaDeSeguridad(QString::fromLatin1(kCompartir), a.carpeta);
            if (ElArchivoHaSidoCreado(app, options.markerWaitSeconds)) borraElMarcador();
        });
    };

    const bool ok = p.tryRun([&] {
        p.step(100);
        strip.show();

        p.step(110);
        if (!InstaladoEnDiscoLocal(c.sRutaBDLocal)) rechaza(strip, kEnElEquipoDeLaBase);

        p.step(120);
        strip.set(28);
        if (!PerfilAdministrador()) rechaza(strip, kConPrivilegios);

        p.step(130);
        strip.set(30);
        for (;;) {
            services().clock->doEvents();
            IniciaLaUtileriaDeSeguridad(QString::fromLatin1(kQuitarSeguridad), a.carpeta);
            strip.set(32);
            if (ElArchivoHaSidoCreado(app, options.markerWaitSeconds)) break;
            if (MsgBox(QStringLiteral("El sistema operativo está tardando para responder a esta aplicación.") +
                           kParrafo + QStringLiteral("Quieres seguir esperando?"),vbYesNo | vbInformation) == vbYes)
                continue;
            strip.hide();
            CierraYLiberaLasConexiones();
            End();
        }

        p.step(140);
        seguridadQuitada = true;
        borraElMarcador();

        p.step(150);
        CierraLasConexiones();
        strip.set(34);

        p.step(160);
        // A copy left read-only by an earlier run must not stop this one.
        SinImportarFallas([&] {
            if (files::exists(a.respaldo)) files::setReadOnly(a.respaldo, false);
        });
        // The folder is the group's to write: a link planted in the database's place is
        // never read through, one in the copy's place is replaced, never written through.
        files::copyFile(files::SafeDir::open(files::folderOf(a.base)), files::nameOf(a.base), a.respaldo, true,
                        atomic::sharingOf(files::resolve(a.base)));
        strip.set(35);

        p.step(170);
        nuevaEnUso = true;
        if (!CreaRecursoPrin(RecursoPlantillaBD, a.nueva))
            throw Error(err::FileNotFound, QStringLiteral("No se pudo escribir la nueva base de datos ") + a.nueva,
                        ErrorClass::FileNotFound);
        strip.set(40);

        p.step(180);
        qint64 filasOmitidas = 0;
        if (!CopiaDatosALaNuevaBaseDeDatos(a.base, a.nueva, options.copyHooks, &filasOmitidas)) {
            // Nothing has been replaced: the old database and its copy stay as they are.
            // The half-filled new file goes, so that the next try starts from the template.
            borraConSusBloqueos(a.nueva);
            nuevaEnUso = false;
            seguridadQuitada = false;
            compartirDeNuevo();
            strip.hide();
            return;
        }

        // The copy went into place in one step (written beside it, then renamed), so the
        // database is at every moment either the old or the new one.
        p.step(190);
        strip.set(82);
        SinImportarFallas([&] { files::setReadOnly(a.base, false); });
        strip.set(83);
        // The new file keeps the group and mode of the one it replaces.
        files::copyFile(a.nueva, a.base, true, atomic::sharingOf(files::resolve(a.base)));
        strip.set(84);
        // Rows the new version refused live on only in the copy of the old database.
        if (filasOmitidas == 0)
            SinImportarFallas([&] {
                if (files::exists(a.base)) files::deleteFile(a.respaldo, true);
            });
        strip.set(85);
        borraConSusBloqueos(a.nueva);
        nuevaEnUso = false;
        strip.set(86);

        p.step(200);
        seguridadQuitada = false;
        services().clock->doEvents();
        IniciaLaUtileriaDeSeguridad(QString::fromLatin1(kCompartir), a.carpeta);
        strip.set(90);
        if (!ElArchivoHaSidoCreado(app, options.markerWaitSeconds)) rechaza(strip, kConPrivilegios);

        p.step(210);
        borraElMarcador();
        strip.set(95);
        strip.hide();

        p.step(220);
        MsgBox(QStringLiteral("En este equipo se encuentra instalada la nueva versión") + kParrafo +
                   QStringLiteral("Veltrano ") + QString::number(kVersionMayor) + QStringLiteral(" Compilación ") +
                   QString::number(kRevision) + kParrafo +
                   QStringLiteral("Por lo que la base de datos del sistema ubicada en ") + a.carpeta +
                   QStringLiteral(" ha sido actualizada.") + kParrafo + QStringLiteral("\r\n") +
                   QStringLiteral("Haz clic en Aceptar para ingresar normalmente."),vbInformation);

        p.step(230);
        ReiniciaElLanzador();
    });
    if (ok) return;
    p.log(*p.failure());
    if (nuevaEnUso) borraConSusBloqueos(a.nueva);
    if (seguridadQuitada) compartirDeNuevo();
    strip.hide();
}

}  // namespace vx
