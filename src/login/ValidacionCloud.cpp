/*
 * Cloud login. The typed ID finds the institution in the directory reached through cnServidor. The
 * institution's row gives the connection string of its own database, where UsuarioCloudValido
 * checks the user. ValUserPassWeb runs these steps in order: clean the input, look up the
 * institution, refuse unknown or non-cloud IDs, open the institution's connection early, offer a
 * newer version, take the server date, check the user, check the session, confirm the profile,
 * then write the access log. All results go to PlatformContext, and the login view's progress bar
 * moves from 40 to 80.
 */
#include "login/ValidacionCloud.h"

#include "content/ActualizacionDelSistema.h"
#include "core/Credenciales.h"
#include "core/DateFormats.h"
#include "core/Dialogs.h"
#include "core/LoginView.h"
#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "core/Version.h"
#include "database/ConnectionRegistry.h"
#include "login/ConnLocalBD.h"
#include "login/Enlaces.h"
#include "login/ServerConnections.h"
#include "login/Sesion.h"
#include "login/ValidacionLocal.h"
#include "platform/Settings.h"

namespace vx {
namespace {


// Does nothing when no login view is open.
void progreso(int valor) {
    if (ILoginView* v = loginView()) v->setProgress(valor);
}

// Accepts a null or closed connection and leaves it as it is.
void cierra(const std::shared_ptr<db::Connection>& cn) {
    if (cn && cn->isOpen()) cn->close();
}

// Null switches and counts of a directory or user row read as False and 0.
bool siONo(const db::Value& v) { return !v.isNull() && v.toBool(); }
int numero(const db::Value& v) { return v.isNull() ? 0 : v.toInt(); }

// Quotes, "*" and "=" never reach the comparison.
QString limpia(const QString& texto) { return texto.trimmed().remove('\'').remove('*').remove('='); }

// A refused ID or institution: the focus goes back to the ID and the distributor is let go,
// so the next attempt looks its distributor up again.
void rechaza(const QString& texto, db::Recordset& rs) {
    // The message comes first, then the focus moves to the ID and the directory connection closes.
    MsgBox(texto, vbInformation);
    if (ILoginView* v = loginView()) v->focusField(ILoginView::Field::Id);
    rs.close();
    cierra(ctx().cnServidor);
}

// The help text depends on the first letter of the user ID. Any other letter gives empty text, so
// the message ends with the paragraph break.
QString textoDeCuentaInactiva(const QString& letra) {
    if (letra == QLatin1String("E")) return QStringLiteral("Consulta con tu Profesor. ");
    if (letra == QLatin1String("P")) return QStringLiteral("Solicita apoyo al Administrador Veltrano de tu Institución. ");
    if (letra == QLatin1String("C"))
        return QStringLiteral(
            "Si es necesario, solicita ayuda del Coordinador Veltrano de tu Institución o al Centro de Atención "
            "Veltrano. ");
    return {};
}

// The profile form, opened from the login; true when the user confirmed the profile.
bool confirmaElPerfil() {
    // Entrar stays disabled while the authentication form is open.
    PlatformContext& c = ctx();
    ILoginView* v = loginView();
    if (v) v->setEntrarEnabled(false);
    c.sFormularioQueLlama = QStringLiteral("FRMLOGIN");
    if (v) v->setProgressVisible(false);
    LeePermitirAlumnoCambiarContrasena();
    // bAutentificado is only ever set here, never cleared, so an already confirmed user also
    // returns true.
    if (enlace::MuestraFrmAutentificar()) c.bAutentificado = true;
    if (v) v->setEntrarEnabled(true);
    return c.bAutentificado;
}

// Offers the newer version; true when the user chose to update (the login stops there).
bool ofreceLaVersionNueva(const QString& id) {
    PlatformContext& c = ctx();
    // Read from the directory. With no parameter row, nothing is offered.
    db::Recordset rs = c.cnServidor->execute(QStringLiteral("SELECT VersionActual, CompilacionActual FROM TBL_PARAMETROS"));
    if (rs.eof()) return false;
    const VersionOfrecida ofrecida{numero(rs["VersionActual"]), numero(rs["CompilacionActual"])};
    const bool nueva = HayUnaVersionMasNueva(ofrecida.version, ofrecida.compilacion);
    rs.close();
    if (!nueva) return false;
    // The default button is No, so Enter does not start an update.
    if (MsgBox("Hay una nueva versión de la Plataforma Veltrano disponible." + kParrafo +
                   "¿Deseas actualizar el sistema instalado en esta PC en este momento?", vbYesNo | vbInformation | vbDefaultButton2) != vbYes)
        return false;
    ILoginView* v = loginView();
    if (v) {
        v->setProgressVisible(false);
        v->setEntrarEnabled(false);
    }
    c.sFormularioQueLlama = QStringLiteral("LogIn");
    // The engine's command line and the error log name the institution by the ID as typed
    // (its 6 characters and the ending) before the login has stored it.
    const QString antes = c.sIdInstitucion, terminacionAntes = c.sTerminacionID;
    c.sIdInstitucion = id.left(6);
    c.sTerminacionID = id.mid(6);
    cmdActualizaElSistemaClick(ofrecida);  // ends the program once the update engine runs
    // Restored in case the update engine returns, so the login goes on with its own values.
    c.sIdInstitucion = antes;
    c.sTerminacionID = terminacionAntes;
    c.sFormularioQueLlama.clear();
    if (v) v->setEntrarEnabled(true);
    return true;
}

}  // namespace

// A higher version is newer whatever its compilation. Otherwise only the compilation counts, so a
// lower version with a higher compilation is also offered.
bool HayUnaVersionMasNueva(int versionActual, int compilacionActual) {
    // The directory's compilation number is what it offers: it counts across versions.
    if (versionActual > kVersionMayor) return true;
    return compilacionActual > kRevision;
}

void ValUserPassWeb(const QString& sIdTecleado, const QString& sUsuarioTecleado, const QString& sContrasenaTecleada) {
    Procedure p("GenCode", "ValUserPassWeb");
    PlatformContext& c = ctx();
    p.run([&] {
        p.step(100);
        // Reset first, so every early return leaves access denied.
        c.bAccesoValido = false;
        c.bEsIDAuleon = false;
        const QString usuario = limpia(sUsuarioTecleado);
        const QString contrasena = limpia(sContrasenaTecleada);
        const QString id = sIdTecleado.trimmed().toUpper();

        p.step(110);
        // With no directory connection, the login stops with access denied.
        if (!DBServer()) return;

        p.step(120);
        // Institution IDs are upper case; the directory's server never told cases apart.
        db::Recordset rs = c.cnServidor->execute(
            QStringLiteral("SELECT Cloud, CadenaDeConexionCloud, ins_DiasDeVigenciaDeAlumnos, Distribucion, "
                           "auleon_EsIDAuleon, ObligarActualizarParametros FROM TBL_INSTITUCION WHERE ins_ide = ?"),
            {id.left(6)});
        // Only the first six characters identify the institution. The rest is the ID's ending.
        if (rs.eof()) {
            rechaza(QStringLiteral("El ID no es válido."), rs);
            return;
        }

        p.step(130);
        progreso(40);
        // Null switches read as false.
        c.bEsIDAuleon = siONo(rs["auleon_EsIDAuleon"]);
        c.bObligarActualizarParametros = siONo(rs["ObligarActualizarParametros"]);

        p.step(140);
        // Institutions that are not cloud institutions are refused here and sent to the local
        // login.
        if (!siONo(rs["Cloud"])) {
            rechaza("El ID proporcionado corresponde a un Centro de Certificación Veltrano Local. Verifica tus claves "
                    "de acceso." +
                        kParrafo + "Si es necesario contacta al Centro de Atención Veltrano. (" +
                        Settings::instance().value(setting::SupportContact, QString()) + ")",
                    rs);
            return;
        }
        // Copied before the recordset closes.
        const QString distribucion = rs["Distribucion"].text();
        const QString baseCloud = rs["CadenaDeConexionCloud"].text();
        const int diasDeVigencia = numero(rs["ins_DiasDeVigenciaDeAlumnos"]);
        rs.close();
        // The institution's database is connected to while the directory answers the
        // version and date questions; a login that stops before it lets it go.
        AdelantaLaConexionCloud(CadenaDeConexionServidor(baseCloud));
        // Its destructor runs on every return from here on, including the one after a chosen
        // update.
        struct Descarta {
            ~Descarta() { DescartaLaConexionCloudAdelantada(); }
        } descarta;

        p.step(150);
        progreso(50);
        // Choosing the update ends the login here.
        if (ofreceLaVersionNueva(id)) return;

        p.step(160);
        c.sDistribucion = distribucion.trimmed().toUpper();
        // The directory's date also serves as the cloud date that the student membership check
        // compares against.
        c.dFechaServidor = ConsultaFechaYhoraDelServidor();
        c.dFechaServidorCloud = c.dFechaServidor;
        progreso(60);

        p.step(170);
        c.sCadenaCloudDeLaInstitucion = baseCloud;
        // The credentials keep the full connection string built from the institution's base
        // string.
        credenciales().setCadenaDeConexionCloud(CadenaDeConexionServidor(baseCloud));
        c.iDiasDeVigenciaDeAlumnos = diasDeVigencia;
        progreso(70);

        p.step(180);
        // If this fails, the user is not checked and access stays denied.
        if (ConnLocalBD()) {
            progreso(73);
            if (UsuarioCloudValido(usuario, contrasena, true)) {
                p.step(190);
                progreso(76);
                // Stores the whole typed ID, ending included.
                c.sIdInstitucion = id;
                c.sIdUsuario = c.sIdUsuarioCloud;
                const QString letra = c.sIdUsuarioCloud.left(1).toUpper();
                // Students and teachers. ValidaSesion checks only "E" IDs, so teachers always pass
                // the session checks below.
                if (letra == QLatin1String("E") || letra == QLatin1String("P")) {
                    if (c.bAutentificado) {
                        p.step(200);
                        c.iIntentosSesion = 10;  // the check below looks at the database
                        // A student whose session is held elsewhere is asked whether to take it
                        // over.
                        if (ValidaSesion(c.sIdUsuario, true)) c.bAccesoValido = true;
                    } else {
                        p.step(210);
                        // Not asking means a session held elsewhere ends the program inside
                        // ValidaSesion. A false return here therefore comes from a missing row.
                        if (ValidaSesion(c.sIdUsuario, false)) {
                            p.step(220);
                            if (confirmaElPerfil()) c.bAccesoValido = true;
                        } else if (ValidaSesion(c.sIdUsuario, false)) {
                            // A check that failed once is asked again; the profile waits for
                            // the next login.
                            c.bAccesoValido = true;
                        }
                    }
                } else {
                    p.step(230);
                    // Other kinds of ID are not "E" IDs, so ValidaSesion passes them.
                    if (ValidaSesion(c.sIdUsuario, false)) c.bAccesoValido = true;
                }
                p.step(240);
                if (c.bAccesoValido) GrabaBitacoraDeAccesos();
            }
        }
        p.step(250);
        // Reached for a refused user as well; only bAccesoValido shows the outcome.
        progreso(80);
    });
}

// Returns false on an unknown user, a disabled account or a student whose membership has ended.
// Messages appear only with bMostrarMensajes, except the one for an inactive student status.
bool UsuarioCloudValido(const QString& sUsuarioTecleado, const QString& sContrasenaTecleada, bool bMostrarMensajes) {
    bool result = false;
    Procedure p("ProcesosComunes", "UsuarioCloudValido");
    PlatformContext& c = ctx();
    p.run([&] {
        p.step(100);
        // The membership always counts from the registration date, so a login never extends it.
        if (c.iVersionPlataforma == 2)
            c.cnLocalBD->execute(QStringLiteral("UPDATE TBL_ALUMNOS SET usu_FechaVigencia = DATEADD(day,?,[usu_fec_alta]) "
                                                "WHERE usu_usu = ? AND usu_con = ? AND LEFT(usu_ide,1) = 'E'"),
                                 {c.iDiasDeVigenciaDeAlumnos, sUsuarioTecleado, sContrasenaTecleada});

        p.step(110);
        // Several rows may match; ordering by usu_ide makes the row with the lowest ID the one
        // read.
        result = false;
        db::Recordset rs = c.cnLocalBD->execute(
            QStringLiteral("SELECT usu_fec_alta, usu_cor, usu_nom, usu_ape, usu_ide, usu_usu, usu_con, usu_seg, "
                           "usu_FechaVigencia, usu_sta_reg, cRojo, cVerde, cAzul, cscreen, usu_cuestionario, usu_aut, "
                           "usu_hab FROM TBL_ALUMNOS WHERE usu_usu = ? AND usu_con = ? ORDER BY usu_ide"),
            {sUsuarioTecleado, sContrasenaTecleada});
        if (rs.eof()) {
            if (bMostrarMensajes) MsgBox(QStringLiteral("El Nombre de usuario o la Contraseña no son válidos."), vbInformation);
            return;
        }

        p.step(120);
        const QString letraDelID = rs["usu_ide"].text().trimmed().left(1).toUpper();
        const db::Value habilitado = rs["usu_hab"];
        // A null usu_hab counts as enabled; only an explicit 0 refuses the account.
        if (!habilitado.isNull() && habilitado.toInt() == 0) {
            if (bMostrarMensajes)
                MsgBox((rs["usu_nom"].text() + " " + rs["usu_ape"].text()).trimmed() +
                           ", tu cuenta se encuentra inactiva." + kParrafo + textoDeCuentaInactiva(letraDelID),vbInformation);
            return;
        }

        p.step(130);
        // A null column leaves the context field with its earlier value.
        auto copia = [&](const char* columna, auto&& asigna) {
            const db::Value v = rs[QLatin1String(columna)];
            if (!v.isNull()) asigna(v);
        };
        copia("usu_ide", [&](const db::Value& v) { c.sIdUsuarioCloud = v.text().trimmed(); });
        copia("usu_cor", [&](const db::Value& v) { c.sCorreo = v.text(); });
        copia("usu_nom", [&](const db::Value& v) { c.sNombre = v.text(); });
        copia("usu_ape", [&](const db::Value& v) { c.sApellidos = v.text(); });
        copia("usu_con", [&](const db::Value& v) { credenciales().setContrasena(v.text()); });
        copia("usu_usu", [&](const db::Value& v) { c.sUsuario = v.text(); });
        copia("cRojo", [&](const db::Value& v) { c.lCRojo = v.toInt(); });
        copia("cscreen", [&](const db::Value& v) { c.sCScreen = v.text(); });
        copia("usu_aut", [&](const db::Value& v) { c.bAutentificado = v.toBool(); });
        // A nonzero usu_seg makes the user authenticated whatever usu_aut says.
        if (numero(rs["usu_seg"]) != 0) c.bAutentificado = true;
        c.sNombreCompleto = c.sNombre.trimmed() + " " + c.sApellidos;

        p.step(140);
        const QString id = c.sIdUsuarioCloud;
        // "C00001" and "P00001" both read their colour from "P00001".
        const QString idDelColor =
            (id == QLatin1String("C00001") || id == QLatin1String("P00001")) ? "P" + id.mid(1) : id;
        const QString letra = id.left(1).toUpper();
        // Teachers, administrators and coordinators read their colour from PROFESORES; students
        // read it from ALUMNOS.
        QString tabla = QStringLiteral("PROFESORES");
        if (letra == QLatin1String("E")) {
            c.sNivel = QStringLiteral("3");
            tabla = QStringLiteral("ALUMNOS");
        } else if (letra == QLatin1String("P")) {
            c.sNivel = QStringLiteral("4");
        } else if (letra == QLatin1String("A") || letra == QLatin1String("C")) {
            c.sNivel = QStringLiteral("7");
        } else {
            // No panel for an unknown kind; never the level of an earlier login of this run.
            c.sNivel.clear();
        }
        // With a known level, this value replaces the cRojo copied from the row; otherwise the
        // row's value stays.
        if (!c.sNivel.isEmpty()) c.lCRojo = LeeCRojoDelUsuario(idDelColor, tabla);
        // Set before the membership check, so only students can still turn the result false.
        result = true;

        p.step(150);
        // A usu_sta_reg of 3 marks the student as inactive.
        if (c.sNivel == QLatin1String("3")) {
            if (numero(rs["usu_sta_reg"]) != 3) {
                // Without a validity date there is no current membership.
                const db::Value fin = rs["usu_FechaVigencia"];
                const QDateTime vigencia = fin.isNull() ? QDateTime() : fin.toDateTime();
                // Both dates are compared as yyyyMMdd text, which orders like the dates. A null
                // validity date gives empty text, so any server date counts as past it.
                if (c.dFechaServidorCloud.toString(QStringLiteral("yyyyMMdd")) >
                    vigencia.toString(QStringLiteral("yyyyMMdd"))) {
                    result = false;
                    if (bMostrarMensajes)
                        MsgBox(rs["usu_nom"].text() + ", tu membresía Veltrano ha terminado. (" +
                                   fechaConMesCorto(vigencia) + ")", vbInformation);
                }
            } else {
                result = false;
                MsgBox(c.sNombre + " tu membresía se encuentra inactiva." + kParrafo +
                           "Consulta con tu Profesor o con el Administrador Veltrano de tu Institución.", vbInformation);
            }
        }

        p.step(160);
        // Closed on the success path; the early returns leave the recordset to its own scope.
        rs.close();
    });
    return result;
}

}  // namespace vx
