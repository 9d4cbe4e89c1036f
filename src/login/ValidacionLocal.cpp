/*
 * Local login against the institution's database on cnLocalBD. Validaciones must run first: it
 * loads the newest institution and the parameter row, and ValUserPass filters the user by that
 * institution's six-character ID. ValUserPass checks the user name and password, then sets the
 * level and colour. It goes on to check the database version against the program's, the server
 * date, the student membership, and the enabled and registration status. The sync state and the
 * authenticated flag then decide access, and a granted login writes the access log. Results go to
 * PlatformContext, and the progress bar moves from 22 to 38.
 */
#include "login/ValidacionLocal.h"

#include "core/Credenciales.h"
#include "core/Dialogs.h"
#include "core/LoginView.h"
#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "core/Version.h"
#include "login/Enlaces.h"
#include "login/ParametrosDeLaPlataforma.h"
#include "login/ServerConnections.h"
#include "login/Sesion.h"
#include "platform/Convert.h"
#include "platform/Settings.h"

namespace vx {
namespace {


// Empty when the setting is missing.
QString contactoDeSoporte() { return Settings::instance().value(setting::SupportContact, QString()); }

void progreso(int valor) {
    if (ILoginView* v = loginView()) v->setProgress(valor);
}

void enfocaUsuario() {
    if (ILoginView* v = loginView()) v->focusField(ILoginView::Field::User);
}

void cierra(const std::shared_ptr<db::Connection>& cn) {
    if (cn && cn->isOpen()) cn->close();
}

// Quotes, "*" and "=" never reach the comparison.
void limpia(QString& texto) {
    texto = texto.trimmed();
    texto.remove('\'').remove('*').remove('=');
}

// Level "4" and the default text share no wording. Any level other than 3, 4 or 5 gets the support
// contact, including "7" and an empty level.
QString textoDeCuentaInactiva(const QString& nivel) {
    if (nivel == QLatin1String("3")) return QStringLiteral("Consulta con tu Profesor. ");
    if (nivel == QLatin1String("4")) return QStringLiteral("Solicita apoyo al Administrador Veltrano de tu Institución. ");
    if (nivel == QLatin1String("5"))
        return QStringLiteral(
            "Si es necesario, solicita ayuda del Coordinador Veltrano de tu Institución o al Centro de Atención "
            "Veltrano. ");
    return "Solicita la ayuda del Centro de Atención Veltrano. (Correo electrónico: " + contactoDeSoporte() + ")";
}

}  // namespace

bool Validaciones() {
    bool result = false;
    Procedure p("GenCode", "Validaciones");
    p.run([&] {
        PlatformContext& c = ctx();
        p.step(100);
        // Newest institution first; only the first row is used.
        db::Recordset rs =
            c.cnLocalBD->execute("SELECT ins_ide, ins_fec_alta, ins_nom FROM TBL_INSTITUCION ORDER BY ins_fec_alta DESC");
        // An empty institution table closes both connections and ends the program.
        if (rs.eof()) {
            p.step(110);
            rs.close();
            cierra(c.cnLocalBD);
            cierra(c.cnVXDataBase);
            MsgBox("El sistema no se encuentra disponible en este momento." + kParrafo +
                       "Consulta con el Administrador Veltrano de tu Institución", vbInformation);
            End();
        }
        p.step(120);
        // Upper-cased so that later comparisons by ID need no case handling.
        c.sIdInstitucion = rs["ins_ide"].toString().toUpper();
        c.sNombreInstitucion = rs["ins_nom"].text();
        rs.close();
        p.step(130);
        // Cleared first, so a missing parameter row leaves it empty, and ValUserPass then treats
        // the empty value like an update under way.
        c.sIdSinc.clear();
        db::Recordset parametros = c.cnLocalBD->execute("SELECT IdSinc, Testo1 FROM TBL_PARAMETROS");
        if (!parametros.eof()) {
            c.sIdSinc = parametros["IdSinc"].toString();
            p.step(140);
            // Without a parameter row, the earlier ending is kept.
            c.sTerminacionID = parametros["Testo1"].toString().toUpper();
        }
        parametros.close();
        result = true;
    });
    return result;
}

void ValUserPass(QString& sUsuarioTecleado, QString& sContrasenaTecleada) {
    Procedure p("GenCode", "ValUserPass");
    p.run([&] {
        PlatformContext& c = ctx();
        p.step(100);
        c.bAccesoValido = false;
        // The caller's strings are cleaned in place, so the caller sees the cleaned values.
        limpia(sUsuarioTecleado);
        limpia(sContrasenaTecleada);

        p.step(110);
        // TOP 1 with ORDER BY usu_ide takes the matching user with the lowest ID.
        db::Recordset rs = c.cnLocalBD->execute(
            "SELECT TOP 1 TBL_ALUMNOS.*, TBL_INSTITUCION.* FROM TBL_INSTITUCION INNER JOIN TBL_ALUMNOS ON "
            "TBL_INSTITUCION.ins_ide = TBL_ALUMNOS.usu_ins_ide Where usu_usu=? AND usu_con=? AND ins_ide=? "
            "ORDER BY usu_ide",
            {sUsuarioTecleado, sContrasenaTecleada, c.sIdInstitucion.left(6)});
        if (rs.eof()) {
            p.step(120);
            MsgBox("Nombre de Usuario o Contraseña incorrectos. " + kParrafo +
                       "Verifica que tus claves de acceso son correctas.", vbInformation);
            enfocaUsuario();
            rs.close();
            return;
        }

        p.step(130);
        progreso(22);
        // A missing validity date refuses the login, except for rows whose usu_per_ide is 8.
        if (rs["usu_FechaVigencia"].isNull() && CInt(rs["usu_per_ide"].toString().trimmed()) != 8) {
            MsgBox("Tu periodo de vigencia en el Sistema Veltrano no ha sido establecido." + kParrafo +
                       "Si requieres ayuda, consulta al Centro de Atención Veltrano. (Correo electrónico: " +
                       contactoDeSoporte() + ")", vbInformation);
            enfocaUsuario();
            rs.close();
            return;
        }

        p.step(140);
        c.sUsuario = rs["usu_usu"].toString().trimmed();
        // Stores the cleaned password as typed, not as read from the row.
        credenciales().setContrasena(sContrasenaTecleada);
        c.sIdUsuario = rs["usu_ide"].toString().trimmed();

        p.step(150);
        // "C00001" and "P00001" both read their colour from "P00001".
        const QString idDelColor =
            (c.sIdUsuario == QLatin1String("C00001") || c.sIdUsuario == QLatin1String("P00001"))
                ? "P" + c.sIdUsuario.mid(1)
                : c.sIdUsuario;
        const QString letra = c.sIdUsuario.left(1).toUpper();
        // Unlike the cloud login, an "A" ID gets no level here.
        if (letra == QLatin1String("C")) {
            c.sNivel = QStringLiteral("7");
            c.lCRojo = LeeCRojoDelUsuario(idDelColor, QStringLiteral("PROFESORES"));
        } else if (letra == QLatin1String("P")) {
            c.sNivel = QStringLiteral("4");
            c.lCRojo = LeeCRojoDelUsuario(idDelColor, QStringLiteral("PROFESORES"));
        } else if (letra == QLatin1String("E")) {
            c.sNivel = QStringLiteral("3");
            c.lCRojo = LeeCRojoDelUsuario(idDelColor, QStringLiteral("ALUMNOS"));
        } else {
            // No panel for an unknown kind; never the level of an earlier login of this run.
            c.sNivel.clear();
        }

        p.step(160);
        // Kept as text for the enabled check below, where only "1" counts as enabled.
        const QString habilitado = rs["usu_hab"].text().trimmed();
        c.sNombre = rs["usu_nom"].text().trimmed();
        c.sApellidos = rs["usu_ape"].text().trimmed();
        c.sCorreo = rs["usu_cor"].text().trimmed();
        c.bAutentificado = rs["usu_aut"].toBool();
        c.iUsuSeg = rs["usu_seg"].toInt();
        progreso(24);
        progreso(26);

        p.step(170);
        QString descartado;
        // The output is discarded; the check below reads c.sPlataforma.
        NumPlataforma(descartado);

        p.step(180);
        // Compared as numbers: the same answer as the texts for every four-digit
        // version, and a newer database of five digits is never taken for an older one.
        if (Val(c.sPlataforma) < kVersionDeBaseDeDatos) {
            bool profesorPuede = true;
            // Only a teacher needs permission. Students never update, and any other level, an
            // empty one included, goes on to update.
            if (c.sNivel == QLatin1String("4")) profesorPuede = ChecaSiElProfesorPuedeActualizarLaBD();
            if ((c.sNivel != QLatin1String("4") || profesorPuede) && c.sNivel != QLatin1String("3")) {
                p.step(190);
                // Levels "7" and empty, and teachers with permission, run the database update.
                enlace::ProcesoDeActualizacionDeBaseDeDatos();
            } else {
                p.step(200);
                MsgBox((c.sNombre + " " + c.sApellidos).toUpper() + kParrafo +
                           "El Sistema Veltrano requiere que la Base de datos del Servidor al cual está conectado "
                           "este equipo sea actualizada." +
                           kParrafo +
                           "Consulta con el Administrador Veltrano de tu Institución para saber cuándo estará "
                           "disponible el acceso al sistema.", vbInformation);
                rs.close();
                cierra(c.cnVXDataBase);
                cierra(c.cnLocalBD);
                // Without an update the program ends here.
                End();
            }
        }

        p.step(210);
        // Without the server date, the login stops with access denied.
        if (!FechaServer()) return;
        progreso(28);

        p.step(220);
        // A validity date past the server date is handed to RecalculaVigenciaDeMembresia and then
        // checked again; only a date still past refuses the login.
        if (c.sNivel == QLatin1String("3")) {  // an unknown kind has no level to convert
            QDateTime vigencia = rs["usu_FechaVigencia"].toDateTime();
            const QString hoy = c.dFechaServidor.toString("yyyyMMdd");
            if (hoy > vigencia.toString("yyyyMMdd")) {
                p.step(230);
                RecalculaVigenciaDeMembresia(vigencia);
                if (hoy > vigencia.toString("yyyyMMdd")) {
                    MsgBox("Tu periodo de vigencia en el Sistema Veltrano ha terminado." + kParrafo +
                               "Consulta con tu Profesor o ponte en contacto con el Centro de Atención Veltrano. "
                               "(Correo electrónico: " +
                               contactoDeSoporte() + ")", vbInformation);
                    rs.close();
                    return;
                }
            }
        }

        p.step(240);
        progreso(30);
        c.sNombreCompleto = c.sNombre + " " + c.sApellidos;
        // Empty or any value other than "1" counts as disabled.
        if (habilitado != QLatin1String("1")) {
            MsgBox(c.sNombreCompleto + ", tu cuenta se encuentra inactiva." + kParrafo + textoDeCuentaInactiva(c.sNivel),vbInformation);
            rs.close();
            return;
        }

        p.step(250);
        // Now kept in sComparacionVersion.
        NumPlataforma(c.sComparacionVersion);
        progreso(32);
        progreso(34);

        p.step(260);
        // A usu_sta_reg of 3 marks the account inactive, whatever its level.
        if (rs["usu_sta_reg"].toInt() == 3) {
            MsgBox("Lo sentimos  " + c.sNombreCompleto + ", tu cuenta se encuentra inactiva en el sistema." +
                       kParrafo + "Consulta con tu Profesor o con el Administrador Veltrano de tu Institución", vbInformation);
            rs.close();
            return;
        }

        p.step(270);
        rs.close();

        p.step(280);
        // With an outdated database, no one gets access. Levels above 3 (4 and 7) see one message;
        // students and an empty level see the other.
        if (c.bBDDesactualizada) {
            if (Val(c.sNivel) > 3)
                MsgBox("Estás utilizando una versión del Sistema Veltrano más actual a la versión de tu Base de "
                       "datos local." +
                           kParrafo +
                           "Ponte en contacto con el Centro de Atención Veltrano para recibir orientaciones de cómo "
                           "actualizar tu Base de datos", vbInformation);
            else
                MsgBox("Esta operación está reservada para el Administrador o el Coordinador Veltrano", vbInformation);
        } else {
            p.step(290);
            progreso(36);
            // Levels 4 and above get access without AbrirSesion or the profile form; students wait
            // for the update to finish.
            if (c.sIdSinc != QLatin1String("0")) {
                // A parameter update is under way (or no parameter row was read).
                if (Val(c.sNivel) >= 4)
                    c.bAccesoValido = true;
                else
                    MsgBox("El sistema Veltrano Local se encuentra en proceso de Actualización de parámetros." +
                               kParrafo +
                               "Comenta con el Administrador Veltrano de tu Institución que finalice el proceso "
                               "para que el sistema esté disponible.", vbInformation);
            } else if (c.bAutentificado) {
                p.step(300);
                // AbrirSesion grants access.
                AbrirSesion();
            } else {
                p.step(310);
                // The profile must be confirmed before the first session.
                ILoginView* v = loginView();
                if (v) v->setEntrarEnabled(false);
                c.sFormularioQueLlama = QStringLiteral("FRMLOGIN");
                LeePermitirAlumnoCambiarContrasena();
                const bool confirmado = enlace::MuestraFrmAutentificar();
                if (v) v->setEntrarEnabled(true);
                // Access is granted either when the form was confirmed or when it left the user
                // authenticated.
                if (confirmado || c.bAutentificado) {
                    c.bAutentificado = true;
                    AbrirSesion();
                }
            }
        }

        p.step(320);
        // Only a granted login is written to the access log.
        if (c.bAccesoValido) GrabaBitacoraDeAccesos();
        progreso(38);
    });
}

}  // namespace vx
