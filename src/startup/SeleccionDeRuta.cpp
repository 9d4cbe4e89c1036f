/*
 * Lets the user pick the folder of the local database and restarts the start-up on it.
 * ExaminarUbicacion and CambiarDeServidor both loop. Each takes a typed path or one from
 * Buscar_Carpeta, rejects it with UbicacionValida, checks that the database file exists there, and
 * offers a retry when it does not. ExaminarUbicacion then re-runs Main with bReiniciando set and
 * restarts the launcher. CambiarDeServidor opens the new file, stores its folder in the platform
 * database and re-runs Main. HayRutaALaBDLocal reports whether a server path is stored and fills
 * the ID box from the local database.
 */
#include "startup/SeleccionDeRuta.h"

#include <QStandardPaths>

#include "core/Credenciales.h"
#include "core/Dialogs.h"
#include "core/LoginView.h"
#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "core/Reinicio.h"
#include "database/ConnectionRegistry.h"
#include "login/ConnLocalBD.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "startup/Main.h"

namespace vx {
namespace {


// No separator check is done here. CambiarDeServidor strips a trailing one first with
// sinSeparadorFinal; ExaminarUbicacion does not.
QString archivoEn(const QString& carpeta) { return carpeta + QLatin1Char('/') + QString::fromLatin1(kArchivoBD); }

// A folder from the browser is tested in upper case (the platform's browser paths
// always were); its own spelling is kept, since names differ by case on this system.
bool ubicacionValidaDe(const QString& ubicacion, bool delExplorador) {
    return UbicacionValida(delExplorador ? ubicacion.toUpper() : ubicacion);
}

QString sinSeparadorFinal(QString carpeta) {
    // A lone separator is kept so the root stays a path. For example, "datos/" becomes "datos",
    // while "/" stays "/".
    if (carpeta.size() > 1 && (carpeta.endsWith(QLatin1Char('/')) || carpeta.endsWith(QLatin1Char('\\'))))
        carpeta.chop(1);
    return carpeta;
}

}  // namespace

bool UbicacionValida(const QString& ubicacion) {
    // Matching is case-sensitive, which is why ubicacionValidaDe upper-cases browser paths first.
    // A typed lower-case "recycler" passes. An empty string passes too.
    return !ubicacion.contains(QLatin1Char('{')) && !ubicacion.contains(QLatin1Char('}')) &&
           !ubicacion.contains(QLatin1String("RECYCLER")) &&
           !ubicacion.contains(QLatin1String("SYSTEM VOLUME INFORMATION"));
}

QString Buscar_Carpeta(const QString& Titulo) {
    QString result;
    Procedure p("ProcesosComunes", "Buscar_Carpeta");
    p.run([&] {
        p.step(100);
        IDialogs* d = services().dialogs.get();
        // Without a dialog service, result stays empty. Both callers treat that like a cancelled
        // browser.
        if (!d) throw Error(err::InvalidProcedureCall, QStringLiteral("No hay explorador de carpetas"));
        p.step(110);
        result = d->browseForFolder(Titulo, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    });
    return result;
}

bool HayRutaALaBDLocal() {
    bool result = false;
    Procedure p("FrmLogIn", "HayRutaALaBDLocal");
    p.run([&] {
        PlatformContext& c = ctx();
        p.step(100);
        if (!ConectaVXDataBase()) return;
        p.step(110);
        db::Recordset rs = c.cnVXDataBase->execute("SELECT sRutaAlServidorLocal FROM TBL_PARAMETROS;");
        // result is true only when a row exists and its sRutaAlServidorLocal text is non-empty.
        result = !rs.eof() && !rs["sRutaAlServidorLocal"].text().isEmpty();
        rs.close();
        p.step(120);
        // The ID box is filled only when a path is stored and the local database opens. The return
        // value does not depend on that second part.
        if (!result || !ConnLocalBD()) return;
        p.step(130);
        QString institucion, sufijo;
        db::Recordset ins = c.cnLocalBD->execute("SELECT ins_ide FROM TBL_INSTITUCION");
        if (!ins.eof()) institucion = ins["ins_ide"].text();
        ins.close();
        p.step(140);
        db::Recordset par = c.cnLocalBD->execute("SELECT Testo1 FROM TBL_PARAMETROS;");
        if (!par.eof()) sufijo = par["Testo1"].text().toUpper();
        par.close();
        p.step(150);
        // Both parts must be present. For example, institution "abc123" with suffix "x" gives
        // "ABC123X".
        if (!institucion.isEmpty() && !sufijo.isEmpty())
            if (ILoginView* v = loginView()) v->setIdText(institucion.toUpper() + sufijo);
    });
    return result;
}

void ExaminarUbicacion(IVentanaDeUbicacion& v) {
    Procedure p("FrmSeleccionarRuta", "cmdExaminar_Click");
    p.run([&] {
        PlatformContext& c = ctx();
        for (;;) {
            p.step(100);
            bool delExplorador = false;
            // The browser opens only for an empty box. A typed path skips it and is validated
            // without upper-casing.
            if (v.textoUbicacion().trimmed().isEmpty()) {
                v.setTextoUbicacion(
                    Buscar_Carpeta("Selecciona la carpeta compartida que contiene la Base de Datos Veltrano."));
                delExplorador = true;
            }
            p.step(110);
            const QString texto = v.textoUbicacion();
            if (!ubicacionValidaDe(texto, delExplorador)) {
                MsgBox("La ubicación seleccionada no es válida.", vbInformation);
                v.setTextoUbicacion(QString());
                return;
            }
            // This check comes after validation because an empty string passes UbicacionValida.
            if (texto.isEmpty()) return;  // the browser was cancelled

            p.step(120);
            c.sRutaBDLocal = texto.trimmed();
            if (files::exists(archivoEn(c.sRutaBDLocal))) {
                p.step(130);
                c.bSinRutaBD = false;
                // bReiniciando keeps Main from arming tmrInicio while it re-runs the start-up on
                // the new folder.
                c.bReiniciando = true;
                // The start-up resolves, stores and opens the new folder without arming its timers.
                Main();
                c.bReiniciando = false;
                p.step(140);
                ReiniciaElLanzador("FrmSeleccionarRuta", "cmdExaminar_Click");
            }

            // The file is missing. A Yes clears the box and sRutaBDLocal, and the next pass opens
            // the browser because the box is now empty.
            p.step(150);
            if (MsgBox("En la ubicación indicada no existe una Base de datos Veltrano." + kCrLf + kCrLf +
                           "Intenta seleccionar otra ubicación ¿Quieres hacerlo en este momento? ", vbYesNo | vbInformation) != vbYes)
                return;
            v.setTextoUbicacion(QString());
            c.sRutaBDLocal.clear();
        }
    });
}

void CambiarDeServidor(IVentanaDeUbicacion& v, const QString& sRutaInicial) {
    PlatformContext& c = ctx();
    QString ubicacion;
    for (;;) {
        const QString escrito = v.textoUbicacion().trimmed();
        bool delExplorador = false;
        // Retyping the starting path counts as empty, so the browser opens instead.
        if (escrito.isEmpty() || escrito == sRutaInicial) {
            ubicacion = Buscar_Carpeta("Selecciona la carpeta en la cual se encuentra la nueva Base de Datos Veltrano.");
            delExplorador = true;
        } else {
            ubicacion = escrito;
        }

        if (ubicacionValidaDe(ubicacion, delExplorador)) {
            if (ubicacion.isEmpty()) return;  // the browser was cancelled
            // For example, "/srv/datos/" becomes "/srv/datos" joined with kArchivoBD.
            ubicacion = archivoEn(sinSeparadorFinal(ubicacion));
            if (files::exists(ubicacion)) break;
        }

        // The network notice ends the loop only when the current database is not on this PC and no
        // network service reports a live link. In all other cases the user is asked to retry.
        if (!c.bBDEnEstaPC && !InstaladoEnDiscoLocal(c.sRutaBDLocal) &&
            !(services().network && services().network->isNetworkAlive())) {
            MsgBox("No se detectó acceso a la red local.", vbInformation);
            return;
        }
        if (MsgBox("No se encontró la Base de Datos en la ubicación seleccionada" + kCrLf + kCrLf +
                       "Intenta seleccionar otra ubicación ¿Quieres hacerlo en este momento? ", vbYesNo | vbInformation) != vbYes) {
            // A No closes the window with no connection changed.
            v.cierraVentana();
            return;
        }
        v.setTextoUbicacion(QString());
    }

    Procedure p("FrmAbout", "cmdCambiarDeBase_Click");
    QString password = credenciales().passwordBD();
    bool segundaContrasena = false;
    for (;;) {
        const bool ok = p.tryRun([&] {
            p.step(200);
            c.cnLocalBD = std::make_shared<db::Connection>();
            p.step(210);
            c.cnLocalBD->setConnectionString(CadenaDeConexionJet(files::resolve(ubicacion), password));
            // Each attempt builds a fresh connection on the resolved path, in a mode that denies
            // no other opener.
            c.cnLocalBD->setMode(db::adModeShareDenyNone);
            c.cnLocalBD->open();
            p.step(220);
            // sRutaBDLocal is set only after the open succeeds, so Main runs on the new path.
            c.sRutaBDLocal = ubicacion;
            if (!ConectaVXDataBase())
                throw Error(err::PathFileAccess, QStringLiteral("No se pudo abrir la base de datos de la estación"));
            c.cnVXDataBase->execute("UPDATE TBL_PARAMETROS SET sRutaAlServidorLocal = ?;",
                                    {CarpetaDeLaBD(ubicacion)});
            p.step(230);
            v.cierraVentana();
            // bReiniciando is cleared so this Main arms tmrInicio as on a first start.
            c.bReiniciando = false;
            Main();
        });
        if (ok) return;

        const Error e = *p.failure();
        // A wrong password is retried once with the second password. A second failure of the same
        // kind falls through to the generic message.
        if (e.errorClass() == ErrorClass::WrongPassword && !segundaContrasena) {
            // Older databases carry the platform's second password; it is tried once.
            segundaContrasena = true;
            password = Settings::instance().value(setting::JetSecondPassword, QString());
            continue;
        }
        // For a damaged file, Yes stores the chosen path in sRutaBDLocal. Either answer closes the
        // window.
        if (e.errorClass() == ErrorClass::Damaged) {
            if (MsgBox("La base de datos a la cual quieres conectarte está dañada y no puede ser utilizada." + kCrLf +
                           kCrLf +
                           "Selecciona otra Base de datos o repara primero la base seleccionada antes de utilizarla." +
                           kCrLf + kCrLf + kCrLf + "¿Deseas repararla en este momento?", vbYesNo | vbInformation | vbDefaultButton2) == vbYes)
                c.sRutaBDLocal = ubicacion;
            v.cierraVentana();
            return;
        }
        // Any other failure is shown with its number and text and then logged, and the window is
        // left open.
        MsgBox(QString::number(e.number()) + " " + e.text(), vbOKOnly);
        p.log(e);
        return;
    }
}

}  // namespace vx
