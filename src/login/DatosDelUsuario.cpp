// The small reads and writes of the local validation around one user.
#include <limits>

#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "login/ConnLocalBD.h"
#include "login/ValidacionLocal.h"

namespace vx {

// Returns 1 when the database can't be opened, when no row matches, or when any step throws
// (tryRun contains the failure). It also returns 1 when the stored cRojo is outside the 16-bit
// signed range of -32768 to 32767. For example, a stored 40000 gives 1, and a stored -5 gives -5.
int LeeCRojoDelUsuario(const QString& sIdUsuarioBuscado, const QString& sTabla) {
    int result = 1;
    Procedure p("ProcesosComunes", "LeeCRojoDelUsuario");
    p.tryRun([&] {
        p.step(100);
        if (!ConnLocalBD()) return;
        // The table name comes from the callers' two fixed names, never from input.
        const QString tabla = sTabla.toUpper() == QLatin1String("PROFESORES") ? QStringLiteral("TBL_PROFESORES")
                                                                             : QStringLiteral("TBL_ALUMNOS");
        // "profesores" in any letter case reads TBL_PROFESORES, and every other sTabla reads
        // TBL_ALUMNOS.
        p.step(110);
        db::Recordset rs = ctx().cnLocalBD->execute("SELECT cRojo FROM " + tabla + " WHERE usu_ide = ?",
                                                    {sIdUsuarioBuscado});
        if (rs.eof()) return;
        const qint64 valor = rs["cRojo"].toLongLong();
        if (valor < std::numeric_limits<qint16>::min() || valor > std::numeric_limits<qint16>::max()) return;
        result = int(valor);
    });
    return result;
}

// Unlike its neighbours, this function doesn't call ConnLocalBD, so cnLocalBD must already be
// open. The result is false when TBL_PARAMETROS is empty or the column is null.
bool ChecaSiElProfesorPuedeActualizarLaBD() {
    bool result = false;
    Procedure p("GenCode", "ChecaSiElProfesorPuedeActualizarLaBD");
    p.run([&] {
        p.step(100);
        db::Recordset rs = ctx().cnLocalBD->execute(
            "SELECT ElProfesorPuedeActualizarParametros, ElProfesorPuedeGenerarConstancias FROM TBL_PARAMETROS;");
        if (rs.eof()) return;
        const db::Value v = rs["ElProfesorPuedeActualizarParametros"];
        result = !v.isNull() && v.toBool();
    });
    return result;
}

// Sets the current student's usu_FechaVigencia to usu_fec_alta plus the institution's days and
// clears cAzul. It then moves the caller's date forward from its own value, not from usu_fec_alta.
// With 30 days, both advance by 30.
void RecalculaVigenciaDeMembresia(QDateTime& dFechaVigencia) {
    Procedure p("ProcesosComunes", "RecalculaVigenciaDeMembresia");
    p.run([&] {
        PlatformContext& c = ctx();
        p.step(100);
        if (!ConnLocalBD()) return;
        p.step(110);
        // With no institution row, dias stays 0: the expiry becomes the sign-up date itself, and
        // dFechaVigencia is left unchanged.
        int dias = 0;
        {
            db::Recordset rs = c.cnLocalBD->execute(
                "SELECT ins_DiasDeVigenciaDeAlumnos FROM TBL_INSTITUCION WHERE ins_ide = ?", {c.sIdInstitucion});
            if (!rs.eof()) dias = rs["ins_DiasDeVigenciaDeAlumnos"].toInt();
        }
        p.step(120);
        c.cnLocalBD->execute("UPDATE TBL_ALUMNOS SET usu_FechaVigencia = [usu_fec_alta]+?, cAzul = 0 WHERE usu_ide= ?;",
                             {dias, c.sIdUsuario});
        p.step(130);
        dFechaVigencia = dFechaVigencia.addDays(dias);
    });
}

void LeePermitirAlumnoCambiarContrasena() {
    Procedure p("ProcesosComunes", "LeePermitirAlumnoCambiarContrasena");
    PlatformContext& c = ctx();
    // Set before the read, so a failed read or an empty TBL_PARAMETROS leaves students allowed to
    // change their password.
    c.bPermitirAlumnoCambiarContrasena = true;
    p.tryRun([&] {
        p.step(100);
        db::Recordset rs = c.cnLocalBD->execute("SELECT PermitirAlumnoCambiarContrasena FROM TBL_PARAMETROS;");
        if (!rs.eof()) c.bPermitirAlumnoCambiarContrasena = rs["PermitirAlumnoCambiarContrasena"].toBool();
    });
}

}  // namespace vx
