/*
 * Keeps the remembered institution ID and user name in the station database's TBL_PARAMETROS, and
 * the remembered password in the system keyring under a key per installation and user. A marker in
 * ContrasenaAnterior points to that keyring entry. Every writer reads the stored row first and
 * skips the UPDATE when nothing changes. GrabaUsuarioyContrasenaAnteriores keeps database and
 * keyring in step: after a failed UPDATE it restores the previous keyring secret, and after a
 * success it removes entries that are no longer remembered. ReemplazaLaContrasenaRecordada relies
 * on LeeUsuarioyContrasenaAnteriores to learn whether anything is remembered.
 */
#include "login/Recordar.h"

#include "core/LoginView.h"
#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "database/ConnectionRegistry.h"
#include "platform/AppPaths.h"
#include "platform/Services.h"

namespace vx {
namespace {

const QString kMarca = QString::fromLatin1(kContrasenaEnLlavero);

// May return null, and every caller checks before use.
ISecretStore* llavero() { return services().secrets.get(); }

Error errorDelLlavero() {
    return Error(err::PermissionDenied,
                 QStringLiteral("El llavero del sistema no guardó la contraseña recordada; no se recuerda."));
}

// Writes the password of sUsuario to the keyring; false when the keyring refused.
bool guardaEnLlavero(const QString& sUsuario, const QString& sContrasena) {
    ISecretStore* s = llavero();
    // A missing keyring counts as a refusal.
    return s && s->write(LlaveDeLaContrasenaRecordada(sUsuario), sContrasena);
}

// A login that changes nothing writes nothing: every station write is a durable
// commit, and the same ID and user are remembered login after login.
bool mismoValor(const db::Value& guardado, const QString& valor) {
    // A NULL column never matches, so clearing a NULL column still writes ''.
    return !guardado.isNull() && guardado.text() == valor;
}

void borraDelLlavero(const QString& sUsuario) {
    // An empty user name removes nothing, so a row with no remembered user never touches the
    // keyring.
    if (ISecretStore* s = llavero(); s && !sUsuario.isEmpty()) s->remove(LlaveDeLaContrasenaRecordada(sUsuario));
}

}  // namespace

// For example, folder /opt/vx and user P123 give the key "ContrasenaAnterior:/opt/vx:P123".
QString LlaveDeLaContrasenaRecordada(const QString& sUsuario) {
    // One entry per installation and user, so that another account of the PC that
    // remembered someone else never fills in a foreign password.
    return QStringLiteral("ContrasenaAnterior:%1:%2").arg(applicationFolder(), sUsuario);
}

QString LeeIDParaREcordar() {
    QString result;
    Procedure p("FrmLogIn", "LeeIDParaREcordar");
    p.run([&] {
        p.step(100);
        if (!ConectaVXDataBase()) return;
        p.step(110);
        db::Recordset rs = ctx().cnVXDataBase->execute("SELECT Testo2 FROM TBL_PARAMETROS;");
        // A missing row or a NULL column leaves the result empty.
        if (!rs.eof() && !rs["Testo2"].isNull()) result = rs["Testo2"].toString();
        rs.close();
        p.step(120);
        // The checkbox gets 1 only for a non-empty ID.
        if (ILoginView* v = loginView()) v->setRecordarIdValue(result.isEmpty() ? 0 : 1);
    });
    return result;
}

void GrabaIDParaRecordar(const QString& sIDARecordar, int iRecordar) {
    Procedure p("FrmLogIn", "GrabaIDParaRecordar");
    p.run([&] {
        p.step(100);
        if (!ConectaVXDataBase()) return;
        p.step(110);
        // The ID is compared and stored in upper case, so "ab12" and "AB12" count as the same
        // remembered value.
        const QString valor = iRecordar == 1 ? sIDARecordar.toUpper() : QString();
        {
            db::Recordset rs = ctx().cnVXDataBase->execute("SELECT Testo2 FROM TBL_PARAMETROS;");
            // An unchanged value returns before the UPDATE. The recordset's scope ends before the
            // write.
            if (!rs.eof() && mismoValor(rs["Testo2"], valor)) return;
        }
        // There is no WHERE clause, so every row of the table takes the value.
        ctx().cnVXDataBase->execute("UPDATE TBL_PARAMETROS SET Testo2 = ?", {valor});
    });
}

int LeeUsuarioyContrasenaAnteriores(QString& sUsuarioAnterior, QString& sContrasenaAnterior) {
    int result = 0;
    Procedure p("ProcesosComunes", "LeeUsuarioyContrasenaAnteriores");
    p.run([&] {
        p.step(100);
        sUsuarioAnterior.clear();
        sContrasenaAnterior.clear();
        // Outputs are cleared before the connection check, so a failed connect yields 0 with both
        // outputs empty.
        if (!ConectaVXDataBase()) return;
        p.step(110);
        db::Recordset rs =
            ctx().cnVXDataBase->execute("SELECT UsuarioAnterior, ContrasenaAnterior FROM TBL_PARAMETROS;");
        if (rs.eof()) return;
        if (!rs["UsuarioAnterior"].isNull()) sUsuarioAnterior = rs["UsuarioAnterior"].toString();
        const QString guardada = rs["ContrasenaAnterior"].text();
        rs.close();
        p.step(120);
        // Anything but the marker is not a password this installation stored.
        if (guardada == kMarca && !sUsuarioAnterior.isEmpty() && llavero())
            sContrasenaAnterior = llavero()->read(LlaveDeLaContrasenaRecordada(sUsuarioAnterior));
        // 1 only when both outputs are filled. A user with no marker, no keyring or an empty
        // keyring entry gives 0, while sUsuarioAnterior stays filled.
        result = (!sUsuarioAnterior.isEmpty() && !sContrasenaAnterior.isEmpty()) ? 1 : 0;
    });
    return result;
}

void GrabaUsuarioyContrasenaAnteriores(const QString& sUsuarioAnterior, const QString& sContrasenaAnterior,
                                       int iRecordar) {
    Procedure p("FrmLogIn", "GrabaUsuarioyContrasenaAnteriores");
    p.run([&] {
        p.step(100);
        if (!ConectaVXDataBase()) return;
        db::Connection& cn = *ctx().cnVXDataBase;
        p.step(110);
        // Values read before any write let the no-change test and the later cleanup compare
        // against what was stored.
        db::Value usuarioGuardado, marcaGuardada;
        {
            db::Recordset rs = cn.execute("SELECT UsuarioAnterior, ContrasenaAnterior FROM TBL_PARAMETROS;");
            if (!rs.eof()) {
                usuarioGuardado = rs["UsuarioAnterior"];
                marcaGuardada = rs["ContrasenaAnterior"];
            }
        }
        // The previously remembered user, whose keyring entry goes away when remembering is
        // switched off or moves to another user.
        const QString recordadoAntes = usuarioGuardado.text();
        auto yaGuardado = [&](const QString& usuario, const QString& marca) {
            return mismoValor(usuarioGuardado, usuario) && mismoValor(marcaGuardada, marca);
        };
        if (iRecordar != 1) {
            p.step(120);
            // The row is written only when it is not already two empty strings. The earlier user's
            // keyring entry is removed either way.
            if (!yaGuardado(QString(), QString()))
                cn.execute("UPDATE TBL_PARAMETROS SET UsuarioAnterior = '', ContrasenaAnterior = '';");
            borraDelLlavero(recordadoAntes);
            return;
        }
        p.step(130);
        const QString llave = LlaveDeLaContrasenaRecordada(sUsuarioAnterior);
        // The old secret is read before the overwrite, so a failed database write can put it back.
        const QString secretoAntes = llavero() ? llavero()->read(llave) : QString();
        bool llaveroFallo = false;
        QString marca;
        // An empty password or a keyring refusal leaves the marker empty. The row then remembers
        // the user without a password.
        if (!sContrasenaAnterior.isEmpty()) {
            if (guardaEnLlavero(sUsuarioAnterior, sContrasenaAnterior)) marca = kMarca;
            else llaveroFallo = true;
        }
        p.step(140);
        try {
            if (!yaGuardado(sUsuarioAnterior, marca))
                cn.execute("UPDATE TBL_PARAMETROS SET UsuarioAnterior = ?, ContrasenaAnterior = ?;",
                           {sUsuarioAnterior, marca});
        } catch (const Error&) {
            // The station keeps its old values; so does the keyring.
            if (!marca.isEmpty()) {
                // An entry that did not exist before is removed; otherwise the old secret is
                // written back. The error is then rethrown.
                if (secretoAntes.isEmpty()) borraDelLlavero(sUsuarioAnterior);
                else guardaEnLlavero(sUsuarioAnterior, secretoAntes);
            }
            throw;
        }
        p.step(150);
        // These steps run only after a successful write. A change of user drops the old user's
        // entry, and an empty marker drops any stale entry of this user so it is never offered.
        if (recordadoAntes != sUsuarioAnterior) borraDelLlavero(recordadoAntes);
        if (marca.isEmpty()) borraDelLlavero(sUsuarioAnterior);
        // A keyring refusal is logged without failing the call, and the user name stays
        // remembered.
        if (llaveroFallo) p.log(errorDelLlavero());
    });
}

void ReemplazaLaContrasenaRecordada(const QString& sContrasenaNueva) {
    Procedure p("ProcesosComunes", "ReemplazaLaContrasenaRecordada");
    p.run([&] {
        p.step(100);
        QString usuario;
        QString contrasena;
        // When no user and password are remembered, there is nothing to replace.
        if (LeeUsuarioyContrasenaAnteriores(usuario, contrasena) != 1) return;
        p.step(110);
        // Success overwrites the entry under the same key, and the marker stays.
        if (guardaEnLlavero(usuario, sContrasenaNueva)) return;
        // The old password must not be offered any more.
        borraDelLlavero(usuario);
        // After a refusal, both the entry and the marker are cleared, so
        // LeeUsuarioyContrasenaAnteriores returns 0 from then on while the user name stays.
        ctx().cnVXDataBase->execute("UPDATE TBL_PARAMETROS SET ContrasenaAnterior = '';");
        p.log(errorDelLlavero());
    });
}

}  // namespace vx
