/*
 * Reads the platform version stored in the local platform database and compares it with the
 * version this build expects, and writes the synchronisation flags to the same parameter table.
 * Both functions run inside a Procedure whose step numbers mark where a failure happened.
 */
#include "login/ParametrosDeLaPlataforma.h"

#include "core/Dialogs.h"
#include "core/LoginView.h"
#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "core/Version.h"
#include "login/ConnLocalBD.h"
#include "platform/Convert.h"

namespace vx {

bool NumPlataforma(QString& sResultado) {
    bool result = false;
    Procedure p("GenCode", "NumPlataforma");
    p.run([&] {
        PlatformContext& c = ctx();
        p.step(100);
        sResultado.clear();
        p.step(110);
        db::Recordset rs = c.cnLocalBD->execute("SELECT Plataforma FROM TBL_PARAMETROS");
        // No parameter row leaves sResultado empty and the result false.
        if (rs.eof()) return;
        p.step(120);
        // The column is normalised through an integer before it is kept as text in the shared
        // context.
        c.sPlataforma = QString::number(rs["Plataforma"].toInt());
        if (ILoginView* v = loginView()) v->setProgressVisible(false);
        p.step(130);
        const int version = c.sPlataforma.toInt();
        // With kVersionDeBaseDeDatos 5, a stored 4 gives "Mayor" and a stored 6 gives "Menor". A
        // stored 5 returns false with sResultado empty.
        if (version < kVersionDeBaseDeDatos) {
            sResultado = "Mayor";
            result = true;
        } else if (version > kVersionDeBaseDeDatos) {
            sResultado = "Menor";
            result = true;
        }
        p.step(140);
        // Only levels below 4 are stopped here. Levels 4 and above get true and the result text
        // back.
        if (result && CInt(c.sNivel) < 4) {
            MsgBox("Veltrano no está disponible en este momento.\r\n\r\n"
                   "Comenta a tu Profesor que es necesario que se actualicen los parámetros de "
                   "funcionamiento del sistema.", vbInformation);
            End();
        }
        p.step(150);
        rs.close();
    });
    return result;
}

void SetSincFirstTime(const QString& sSynchronized, const QString& sFirstTime) {
    Procedure p("ProcesosDeActualizacion", "SetSincFirstTime");
    p.run([&] {
        p.step(100);
        // Nothing is written when ConnLocalBD() fails.
        if (!ConnLocalBD()) return;
        p.step(110);
        // There is no WHERE clause, so every row of TBL_PARAMETROS gets both values.
        ctx().cnLocalBD->execute("UPDATE TBL_PARAMETROS SET Synchronized = ?, FirstTime = ?",
                                 {sSynchronized, sFirstTime});
    });
}

}  // namespace vx
