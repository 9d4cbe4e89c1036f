#include "maintenance/Repair.h"

#include "core/Dialogs.h"
#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "database/ConnectionRegistry.h"
#include "login/ConnLocalBD.h"
#include "maintenance/FolderSecurity.h"
#include "maintenance/MaintenanceSupport.h"
#include "maintenance/RepairFiles.h"
#include "maintenance/RepairView.h"
#include "maintenance/Salvage.h"
#include "platform/AppPaths.h"
#include "platform/AtomicWrite.h"
#include "platform/Files.h"
#include "platform/SafeDir.h"
#include "platform/Services.h"
#include "platform/Settings.h"

namespace vx {

namespace {

// The platform's "component cannot create object": the rebuild engine did not start.
constexpr int kCannotCreateObject = 429;

QString textoDeSoloLectura(const QString& carpeta) {
    return QStringLiteral("Ingresa a las propiedades de la Carpeta ") + kParrafo + carpeta + kParrafo +
           QStringLiteral(" y a las propiedades de los archivos ") + kParrafo + QStringLiteral("VXDBMSLocal.mdb") +
           QStringLiteral("\r\n") + QStringLiteral("VXDBMSLocal.vxx") + kParrafo +
           QStringLiteral("ubicados en dicha carpeta y asegúrate de que NO tengan activada la casilla 'Sólo lectura'");
}

// Copies a file of the database folder, which other members can write: a link planted
// in the source's place is never read through, one in the destination's place is
// replaced, never written through, and the copy takes the database's group and mode.
void copiaDeLaCarpeta(const QString& origen, const QString& destino, const atomic::Sharing& comoLaBase) {
    files::copyFile(files::SafeDir::open(files::folderOf(origen)), files::nameOf(origen), destino, true,
                    comoLaBase);
}

void borraSiExiste(const QString& archivo) {
    SinImportarFallas([&] {
        if (files::exists(archivo)) files::deleteFile(archivo);
    });
}

// Puts the rebuilt file in the database's place in one step, with the group and mode
// the database had: the other members of the group keep their access.
void ocupaElLugar(const QString& reconstruida, const QString& base, const atomic::Sharing& comoLaBase) {
    if (const atomic::Result r = atomic::publishFile(reconstruida, base, comoLaBase); !r.ok()) {
        const QString texto = QStringLiteral("No se pudo colocar la base de datos reconstruida en ") + base +
                              QStringLiteral(": ") + r.reason;
        throw Error(err::PermissionDenied, texto, ErrorClass::ReadOnlyFolder);
    }
}

class Reparacion {
public:
    explicit Reparacion(const RepairOptions& o)
        : o_(o),
          view_(repairView()),
          strip_(view_),
          p_(QStringLiteral("FrmLogIn"), QStringLiteral("mnuReparar_Click")),
          a_(ArchivosDeLaBD::de(ctx().sRutaBDLocal)),
          primera_(ContrasenaJet()),
          segunda_(Settings::instance().value(setting::JetSecondPassword, QString())) {}

    void run() {
        if (!p_.tryRun([&] { preparacion(); })) fallo();
        if (terminado_) return;
        contrasenaOrigen_ = primera_;
        for (auto paso : {&Reparacion::reconstruye, &Reparacion::conservaLaDanada, &Reparacion::actualizaLaEstacion,
                          &Reparacion::compartirYTerminar}) {
            if (!conSegundaContrasena([&] { (this->*paso)(); })) fallo();
            if (terminado_) return;
        }
    }

private:
    const RepairOptions& o_;
    IRepairView* view_;
    Strip strip_;
    Procedure p_;
    ArchivosDeLaBD a_;
    QString primera_, segunda_, contrasenaOrigen_;
    atomic::Sharing comoLaBase_;   // the database's group and mode, for the file that replaces it
    bool danadaGuardada_ = false;  // "VXDBMSLOCALDAÑADA.MDB" holds the damaged database
    bool reconstruida_ = false;    // the rebuilt file is in the database's place
    bool terminado_ = false;       // back to the panel

    void botones(bool enabled) const {
        if (view_) view_->setRepairButtonsEnabled(enabled);
    }

    void alPanel() {
        strip_.hide();
        botones(true);
        terminado_ = true;
    }

    // Steps 1 to 7: the damaged file is kept aside as the source of the rebuild.
    void preparacion() {
        p_.step(100);
        botones(false);
        strip_.set(20);
        strip_.show();
        if (view_) view_->refresh();
        strip_.set(40);
        strip_.set(50);
        strip_.set(60);

        p_.step(110);
        const bool listo = o_.engineReady ? o_.engineReady() : bTieneAccessInstalado();
        if (!listo)
            throw Error(kCannotCreateObject,
                        QStringLiteral("No se puede crear el objeto: el motor de reconstrucción de bases de datos no "
                                       "está disponible"));

        p_.step(120);
        if (!files::exists(a_.base)) {
            alPanel();
            return;
        }

        p_.step(130);
        for (;;) {
            services().clock->doEvents();
            IniciaLaUtileriaDeSeguridad(QString::fromLatin1(kQuitarSeguridad), a_.carpeta);
            services().clock->doEvents();
            if (ElArchivoHaSidoCreado(userDataFolder(), o_.markerWaitSeconds, QStringLiteral("FrmLogIn"))) break;
            p_.step(140);
            if (MsgBox(QStringLiteral("El sistema operativo está tardando para responder a esta aplicación.") +
                           kParrafo + QStringLiteral("Quieres seguir esperando?"),vbYesNo | vbInformation) != vbYes) {
                strip_.hide();
                CierraYLiberaLasConexiones();
                End();
            }
        }

        // The damaged file is removed only once its copy is complete.
        p_.step(150);
        if (ctx().cnLocalBD && ctx().cnLocalBD->isOpen()) SinImportarFallas([] { ctx().cnLocalBD->close(); });
        comoLaBase_ = atomic::sharingOf(files::resolve(a_.base));
        copiaDeLaCarpeta(a_.base, a_.danadaMdb, comoLaBase_);
        danadaGuardada_ = true;
        borraSiExiste(a_.base);
        for (const QString& f : ArchivosDeBloqueo(a_.base, a_.bloqueo)) borraSiExiste(f);

        p_.step(160);
        strip_.set(70);
    }

    // Step 8.
    void reconstruye() {
        p_.step(170);
        borraSiExiste(a_.reconstruida);
        salvageDatabase(a_.danadaMdb, contrasenaOrigen_, a_.reconstruida, primera_,
                        [] { services().clock->doEvents(); });
        ocupaElLugar(a_.reconstruida, a_.base, comoLaBase_);
    }

    // Step 9: the damaged database as it was, and the companion file in the working
    // copy's name.
    void conservaLaDanada() {
        p_.step(180);
        if (!files::exists(a_.base)) return;
        reconstruida_ = true;
        if (SinImportarFallas([&] { copiaDeLaCarpeta(a_.danadaMdb, a_.danadaVxx, comoLaBase_); })) borraSiExiste(a_.danadaMdb);
        SinImportarFallas([&] { copiaDeLaCarpeta(a_.companero, a_.danadaMdb, comoLaBase_); });
        for (const QString& f : ArchivosDeBloqueo(a_.danadaMdb, a_.danadaLdb)) borraSiExiste(f);
    }

    // Step 10.
    void actualizaLaEstacion() {
        p_.step(190);
        strip_.set(80);
        if (ConectaVXDataBase())
            ctx().cnVXDataBase->execute(QStringLiteral("UPDATE TBL_PARAMETROS SET sRutaAlServidorLocal = ?;"),
                                        {a_.carpeta});
    }

    // Steps 11 to 14.
    void compartirYTerminar() {
        p_.step(200);
        services().clock->doEvents();
        IniciaLaUtileriaDeSeguridad(QString::fromLatin1(kCompartir), a_.carpeta);
        services().clock->doEvents();
        strip_.set(90);
        if (!ElArchivoHaSidoCreado(userDataFolder(), o_.markerWaitSeconds, QStringLiteral("FrmLogIn"))) {
            p_.step(210);
            alPanel();
            return;
        }
        p_.step(220);
        strip_.set(100);
        strip_.hide();
        if (view_) view_->setRepairPanelVisible(false);
        MsgBox(QStringLiteral("La Base de datos ha sido reparada con éxito.") + kParrafo +
                   QStringLiteral("El sistema se cerrará y será necesario que vuelvas a firmarte"),vbInformation);
        p_.step(230);
        ReiniciaElLanzador();
    }

    // A step that fails while the source still has the first password is tried once
    // more with the second one: a database protected by it is rebuilt that way.
    template <class F>
    bool conSegundaContrasena(F&& paso) {
        if (p_.tryRun(paso)) return true;
        if (contrasenaOrigen_ != primera_) return false;
        contrasenaOrigen_ = segunda_;
        return p_.tryRun(paso);
    }

    // Puts the damaged database back where it was (while the working copy still holds
    // it), tells the user what to check, logs and ends.
    [[noreturn]] void fallo() {
        const Error e = *p_.failure();
        SinImportarFallas([&] { strip_.hide(); });
        if (danadaGuardada_ && !reconstruida_) {
            if (SinImportarFallas([&] { copiaDeLaCarpeta(a_.danadaMdb, a_.base, comoLaBase_); }))
                borraSiExiste(a_.danadaMdb);
        }
        MsgBox(textoDeSoloLectura(a_.carpeta), vbInformation);
        p_.log(e);
        End();
    }
};

}  // namespace

void mnuReparar_Click(const RepairOptions& options) { Reparacion(options).run(); }

void Command2_Click() { End(); }

}  // namespace vx
