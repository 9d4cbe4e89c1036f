/*
 * Decides at login whether the local platform parameters are recent enough: it reads the
 * institution row and the allowed number of days, compares today against the last update plus that
 * many days, and returns true when still in time and not forced. Past the due date, or when
 * forced, users above level 3 are told the update will run once they enter and are let in; the
 * others are told the system is unavailable and the result stays false.
 */
#include "maintenance/SincronizacionFecha.h"

#include "core/Dialogs.h"
#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "login/ParametrosDeLaPlataforma.h"
#include "platform/Convert.h"
#include "platform/Services.h"

namespace vx {
namespace {

const QString kSeEjecutaraAlIngresar =
    QStringLiteral("Una vez que ingreses, este proceso se ejecutará automáticamente.");

// An invalid date gives an empty text, which compares below any date text.
QString aaaammdd(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString(); }

}  // namespace

bool ValidaFechaDeUltimaSincronizacion() {
    bool result = false;
    Procedure p(QStringLiteral("FrmLogIn"), QStringLiteral("ValidaFechaDeUltimaSincronizacion"));
    p.run([&] {
        PlatformContext& c = ctx();
        p.step(100);
        db::Recordset institucion = c.cnLocalBD->execute(
            QStringLiteral("SELECT * FROM TBL_INSTITUCION WHERE ins_ide = ?"), {c.sIdInstitucion.left(6)});
        // No institution row for the first six characters of the id: the result stays false and no
        // message is shown.
        if (institucion.eof()) return;

        p.step(110);
        // Stays 30 when TBL_PARAMETROS has no row.
        int dias = 30;
        db::Recordset parametros =
            c.cnLocalBD->execute(QStringLiteral("SELECT DiasParaActualizarParametros FROM TBL_PARAMETROS;"));
        if (!parametros.eof()) dias = parametros["DiasParaActualizarParametros"].toInt();

        p.step(120);
        // Compared as "yyyymmdd" texts, so the due day itself is still in time. Without a
        // recorded update the due date is empty and every day is past it.
        const db::Value ultima = institucion["FechaDeUltimaSincronizacion"];
        const QString vence = ultima.isNull() ? QString() : aaaammdd(ultima.toDateTime().date().addDays(dias));
        const QString hoy = aaaammdd(services().clock->now().date());
        // A forced update skips the due date entirely.
        if (!c.bObligarActualizarParametros && !(hoy > vence)) {
            result = true;
            return;
        }

        p.step(130);
        NumPlataforma(c.sComparacionVersion);
        if (Val(c.sPlataforma) >= 2013) SetSincFirstTime(QStringLiteral("0"), QString());

        p.step(140);
        // From here on the update is forced or overdue; only the level decides whether login may
        // go on.
        if (CInt(c.sNivel) > 3) {
            result = true;
            if (c.bObligarActualizarParametros)
                MsgBox("Es necesario actualizar los parámetros del sistema." + kParrafo + kSeEjecutaraAlIngresar, vbExclamation);
            else
                MsgBox("Ya han pasado más de " + QString::number(dias) +
                           " días desde la fecha en que se realizó la actualización de parámetros del sistema por "
                           "última vez." +
                           kParrafo + kSeEjecutaraAlIngresar,vbExclamation);
        } else {
            MsgBox("El sistema no se encuentra disponible en este momento." + kParrafo +
                       "Consulta con tu Profesor o solicita al Administrador Veltrano de tu Institución que realice "
                       "el proceso de Actualización de parámetros para que el sistema esté disponible.", vbExclamation);
        }
        p.step(150);
        parametros.close();
        institucion.close();
    });
    return result;
}

}  // namespace vx
