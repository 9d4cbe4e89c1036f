/*
 * Reads and writes user rows through the shared local connection ctx().cnLocalBD. Every access
 * goes through conexionLocal, which throws when that connection is missing.
 * YaExisteCorreoElectronico counts other student rows that use an address.
 * ActualizaNivelesInferiores writes a confirmed profile into the user's own level table, then into
 * the lower-level tables, then stamps a date on the student row. Both run inside a Procedure whose
 * step numbers mark how far each one got.
 */
#include "profile/PerfilEnBaseDeDatos.h"

#include <QDate>

#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "platform/Error.h"
#include "platform/Services.h"

namespace vx {
namespace {

db::Connection& conexionLocal() {
    auto& cn = ctx().cnLocalBD;
    if (!cn) throw Error(err::InvalidProcedureCall, QStringLiteral("No hay conexión con la Base de datos."));
    return *cn;
}

QDate hoy() {
    const IClock* clock = services().clock.get();
    // A clock installed in services() takes precedence over the system date, so the stamped day
    // can be fixed from outside.
    return clock ? clock->now().date() : QDate::currentDate();
}

}  // namespace

QString TablaDelNivel(int nivel) {
    switch (nivel) {
        case 3: return QStringLiteral("TBL_ALUMNOS");
        case 4: return QStringLiteral("TBL_PROFESORES");
        case 5: return QStringLiteral("TBL_ADMINISTRADORES");
        case 7: return QStringLiteral("TBL_COORDINADORES");
        case 8: return QStringLiteral("TBL_MASTERS");
        default: return {};
    }
}

bool YaExisteCorreoElectronico(const QString& correo) {
    bool result = false;
    Procedure p(QStringLiteral("FrmAutentificar"), QStringLiteral("YaExisteCorreoElectronico"));
    p.run([&] {
        p.step(100);
        db::Recordset rs =
            conexionLocal().execute(QStringLiteral("SELECT Count(usu_ide) As Total FROM TBL_ALUMNOS WHERE usu_cor = ? "
                                                   "AND usu_ide <> ?;"),
                                    {correo, ctx().sIdUsuario});
        p.step(110);
        // An empty recordset leaves the result false.
        if (!rs.eof()) result = rs[QStringLiteral("Total")].toLongLong() > 0;
        rs.close();
    });
    return result;
}

void ActualizaNivelesInferiores(int nivel, const PerfilConfirmado& perfil) {
    Procedure p(QStringLiteral("FrmAutentificar"), QStringLiteral("ActualizaNivelesInferiores"));
    p.run([&] {
        const PlatformContext& c = ctx();
        db::Connection& cn = conexionLocal();
        const QString usuario = c.sIdUsuario;
        // Only the first six characters of the institution ID are matched against usu_ins_ide in
        // every update below.
        const QString institucion = c.sIdInstitucion.left(6);

        p.step(100);
        const QString propia = TablaDelNivel(nivel);
        // An unknown level throws before any write, so no table is changed.
        if (propia.isEmpty())
            throw Error(err::InvalidProcedureCall,
                        QStringLiteral("No existe una tabla de usuarios para el nivel %1.").arg(nivel));
        // Bound true is the file's own Yes value (-1) and the server's (1).
        cn.execute(QStringLiteral("UPDATE %1 SET usu_nom = ?, usu_ape = ?, usu_con = ?, usu_aut=?, usu_seg = 1, "
                                  "usu_cor = ? WHERE  usu_ide=? AND usu_ins_ide=?")
                       .arg(propia),
                   {perfil.nombre, perfil.apellidos, perfil.contrasena, true, perfil.correo, usuario, institucion});

        const QList<QPair<int, QString>> inferiores = {
            {5, QStringLiteral("TBL_ADMINISTRADORES")},
            {4, QStringLiteral("TBL_PROFESORES")},
            {3, QStringLiteral("TBL_ALUMNOS")},
        };
        int paso = 110;
        // A lower table is written only when the level is strictly above its threshold. Level 5
        // skips TBL_ADMINISTRADORES (5 <= 5) and writes TBL_PROFESORES and TBL_ALUMNOS. Level 3
        // writes none. Levels 7 and 8 write all three. The step advances 110, 120, 130 whether or
        // not the table is written.
        for (const auto& [sobre, tabla] : inferiores) {
            p.step(paso);
            paso += 10;
            if (nivel <= sobre) continue;
            cn.execute(QStringLiteral("UPDATE %1 SET usu_nom=?, usu_ape=?, usu_cor=?, usu_con=?, usu_aut=?, usu_seg=1 "
                                      "WHERE usu_ide=? AND usu_ins_ide=? AND usu_sta_reg <> 3")
                           .arg(tabla),
                       {perfil.nombre, perfil.apellidos, perfil.correo, perfil.contrasena, true, usuario,
                        institucion});
        }

        // This date update runs for every level, not only for students.
        p.step(140);
        // The date is bound as a date, so each database keeps it in its own form.
        cn.execute(QStringLiteral("UPDATE TBL_ALUMNOS SET usu_fec_rec=? WHERE usu_ide=? AND usu_ins_ide=? AND "
                                  "usu_sta_reg <> 3"),
                   {hoy(), usuario, institucion});
    });
}

}  // namespace vx
