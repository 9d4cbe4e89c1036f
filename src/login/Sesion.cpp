/*
 * Session and account helpers for the login. ValidaSesion enforces one open session per student ID
 * through the sesion and MAC columns of TBL_ALUMNOS, and CierraSesionCloudLogIn releases that
 * session. Other helpers check for an administrator profile, rename a user's groups and copy an
 * account's new details into every user table. Each function runs its body in a Procedure with
 * numbered steps. State is shared through the PlatformContext returned by ctx(): the session
 * counter, the busy flag, the equipment label and the local connection cnLocalBD.
 */
#include "login/Sesion.h"

#include <QLocale>

#include "core/Dialogs.h"
#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "core/Version.h"
#include "login/ConnLocalBD.h"
#include "login/ServerConnections.h"
#include "platform/Services.h"
#include "workstation/EntornoVeltrano.h"

namespace vx {
namespace {
// First paragraph of both messages that ValidaSesion shows when another machine holds the session.
const QString kSesionEnOtroEquipo =
    QStringLiteral("El sistema detectó que ya existe una sesión iniciada con tus claves de acceso en otro equipo.");
}  // namespace

// Returns true when the caller may go on. On false, bSesionOcupada tells a session held elsewhere
// apart from a missing row.
bool ValidaSesion(const QString& sIdUsuarioSesion, bool bPreguntar) {
    bool result = false;
    Procedure p("ProcesosComunes", "ValidaSesion");
    p.run([&] {
        PlatformContext& c = ctx();
        p.step(100);
        // Cleared on every call, so only the busy outcomes of this call leave it set.
        // CierraSesionCloudLogIn reads it later.
        c.bSesionOcupada = false;
        // Only IDs starting with "E" (in either case) are checked; any other ID passes at once.
        if (sIdUsuarioSesion.left(1).toUpper() != QLatin1String("E")) {
            result = true;
            return;
        }
        p.step(110);
        // Only every sixth call looks at the database.
        if (c.iIntentosSesion < 6) {
            ++c.iIntentosSesion;
            result = true;
            return;
        }
        // Reaching the query resets the count to 1, so the next five calls pass on the counter
        // alone. A caller that sets the counter to 6 or more (ValUserPassWeb sets 10) forces a
        // query on the very next call.
        c.iIntentosSesion = 1;
        p.step(120);
        db::Recordset rs =
            c.cnLocalBD->execute("SELECT sesion, MAC FROM TBL_ALUMNOS WHERE usu_ide = ?", {sIdUsuarioSesion});
        // No row for the user: the result stays false and the user is not marked busy.
        if (rs.eof()) return;
        // Marks the session as open and records this machine's equipment label as its holder.
        auto tomaLaSesion = [&] {
            c.cnLocalBD->execute("UPDATE TBL_ALUMNOS SET sesion=1, MAC=? WHERE usu_ide = ?",
                                 {c.sEtiquetaDeEquipo, sIdUsuarioSesion});
        };
        p.step(130);
        // A free session is claimed at once.
        if (rs["sesion"].toInt() == 0) {
            tomaLaSesion();
            result = true;
            return;
        }
        p.step(140);
        // The session is already held by this same machine.
        if (rs["MAC"].text() == c.sEtiquetaDeEquipo) {
            result = true;
            return;
        }
        p.step(150);
        if (bPreguntar) {
            // Yes takes the session over from the other machine. No leaves the result false and
            // marks the session busy.
            if (MsgBox(kSesionEnOtroEquipo + kCrLf + kCrLf + "¿Quieres cerrar la sesión y trabajar en este equipo?", vbYesNo | vbQuestion) == vbYes) {
                tomaLaSesion();
                result = true;
            } else {
                c.bSesionOcupada = true;
            }
            return;
        }
        // Without asking, the other machine keeps the session, and this program ends after the
        // message.
        c.bSesionOcupada = true;
        MsgBox(kSesionEnOtroEquipo + kCrLf + kCrLf + "Tu sesión en esta PC se cerrará y será necesario que vuelvas a ingresar.", vbInformation);
        rs.close();
        End();
    });
    return result;
}

void AbrirSesion() {
    Procedure p("GenCode", "AbrirSesion");
    p.run([&] {
        p.step(100);
        ctx().bAccesoValido = true;
    });
}

void CierraSesionCloudLogIn() {
    Procedure p("FrmLogIn", "CierraSesionCloudLogIn");
    p.run([&] {
        PlatformContext& c = ctx();
        p.step(100);
        // Skipped when nobody is logged in, or when this machine found the session busy, so the
        // other machine's session is not freed.
        if (c.sIdUsuario.isEmpty() || c.bSesionOcupada) return;
        p.step(110);
        // Only the cloud database keeps the session columns cleared here.
        if (DBServerCloud())
            c.cnLocalBD->execute("UPDATE TBL_ALUMNOS SET sesion=0, MAC='' WHERE usu_ide = ?", {c.sIdUsuario});
    });
}

QString TextoDeResolucion(float ancho, float alto) {
    // Example: 1366.5f gives "1366.5" and 768.0f gives "768", so the result is "1366.5x768".
    auto corto = [](float v) { return QString::number(double(v), 'g', QLocale::FloatingPointShortest); };
    return corto(ancho) + "x" + corto(alto);
}

bool PerfilAdministrador() {
    bool result = false;
    Procedure p("ProcesosComunes", "PerfilAdministrador");
    p.run([&] {
        p.step(100);
        // With no identity service, the user counts as not an administrator.
        if (services().identity && services().identity->isAdministrator()) {
            result = true;
            return;
        }
        p.step(110);
        // The message names the current user and returns false.
        const QString usuario = UsuarioActual();
        MsgBox("ATENCIÓN:" + kCrLf + kCrLf + usuario + kCrLf + kCrLf + "El Usuario actual en esta PC (" + usuario +
                   ") no tiene Perfil de Administrador.", vbInformation);
    });
    return result;
}

void ActualizarNombreDelGrupoEspecial(const QString& sIdGrupo, const QString& sNombreDelUsuario) {
    Procedure p("ProcesosComunes", "ActualizarNombreDelGrupoEspecial");
    p.run([&] {
        p.step(100);
        // Example: user "ana" and institution "ABC123XYZ" give gru_nom "GRUPO DE ANA" where
        // gru_ins_ide is "ABC123".
        ctx().cnLocalBD->execute("UPDATE TBL_GRUPOS SET gru_nom = ? WHERE gru_ins_ide = ? AND gru_ide = ?",
                                 {"GRUPO DE " + sNombreDelUsuario.toUpper(), ctx().sIdInstitucion.left(6), sIdGrupo});
    });
}

void ActualizarNombreDelGrupoCatalogo(const QString& sIdGrupo, const QString& sNombreDelUsuario) {
    Procedure p("ProcesosComunes", "ActualizarNombreDelGrupoCatalogo");
    p.run([&] {
        p.step(100);
        ctx().cnLocalBD->execute("UPDATE TBL_GRUPOS SET gru_nom = ? WHERE gru_ins_ide = ? AND gru_ide = ?",
                                 {"CATÁLOGO DE " + sNombreDelUsuario.toUpper(), ctx().sIdInstitucion.left(6),
                                  QString(sIdGrupo).replace("P0", "PC")});
    });
}

void ActualizaAlAdministrador(const QString& sIdCuenta, const QString& sNombreNuevo, const QString& sApellidosNuevos,
                              const QString& sCorreoNuevo, const QString& sContrasenaNueva) {
    Procedure p("ProcesosComunes", "ActualizaAlAdministrador");
    p.run([&] {
        p.step(100);
        // Only the first character is replaced: "A00012" gives "C00012" and "P00012".
        const QString idC = "C" + sIdCuenta.mid(1);
        const QString idP = "P" + sIdCuenta.mid(1);
        // Without the local connection, nothing is written.
        if (!ConnLocalBD()) return;
        // Values are trimmed and cut to 30, 30, 100 and 20 characters, in that order.
        const QVariantList valores = {sNombreNuevo.trimmed().left(30), sApellidosNuevos.trimmed().left(30),
                                      sCorreoNuevo.trimmed().left(100), sContrasenaNueva.trimmed().left(20)};
        const QList<QPair<const char*, QString>> destinos = {
            {"TBL_COORDINADORES", idC}, {"TBL_ADMINISTRADORES", idC}, {"TBL_PROFESORES", idC},
            {"TBL_PROFESORES", idP},    {"TBL_ALUMNOS", idC},         {"TBL_ALUMNOS", idP}};
        int paso = 110;
        // Six updates run as steps 110 to 160. An ID with no row in a table changes nothing there.
        for (const auto& [tabla, id] : destinos) {
            p.step(paso);
            paso += 10;
            QVariantList params = valores;
            params << id;
            // The table name comes only from the fixed list above; all values are bound as
            // parameters.
            ctx().cnLocalBD->execute(QStringLiteral("UPDATE %1 SET usu_nom = ?, usu_ape = ?, usu_cor = ?, usu_con = ? "
                                                    "WHERE usu_ide= ?")
                                         .arg(QLatin1String(tabla)),
                                     params);
        }
    });
}

}  // namespace vx
