/*
 * Reads and writes the platform settings kept in TBL_PARAMETROS.
 * LeePerfilDeLaInstitucionYVersionDeLaPlataforma copies the profile and platform version from
 * cnVXDataBase into the shared context. NumPlataforma compares the Plataforma number of the local
 * database with kVersionDeBaseDeDatos. SetSincFirstTime writes two flags to the local database
 * once ConnLocalBD succeeds.
 */
#include "startup/PlatformProfile.h"

#include "database/ConnLocalBD.h"
#include "login/LoginView.h"
#include "platform/Convert.h"
#include "startup/PlatformContext.h"
#include "ui/Dialogs.h"
#include "ui/Procedure.h"

namespace vx {

void LeePerfilDeLaInstitucionYVersionDeLaPlataforma() {
    Procedure p("ProcesosComunes", "LeePerfilDeLaInstitucionYVersionDeLaPlataforma");
    p.run([&] {
        PlatformContext& c = ctx();
        p.step(100);
        db::Recordset rs = c.cnVXDataBase->execute(
            "SELECT PerfilPlataforma, VersionPlataforma, Plataforma, Boolean2, EsquemaContratado "
            "FROM TBL_PARAMETROS WHERE idconf > 0");
        // With no row, the context is left unchanged.
        if (rs.eof()) return;
        // A Null stops the reading here: what was assigned before keeps its new value.
        p.step(110);
        c.sPerfilPlataforma = rs["PerfilPlataforma"].toString();
        p.step(120);
        c.iVersionPlataforma = rs["VersionPlataforma"].toInt();
        p.step(130);
        c.sPlataforma = rs["Plataforma"].toString();
        p.step(140);
        c.bBoolean2 = rs["Boolean2"].toBool();
        p.step(150);
        // Only this column is null-checked. A null here keeps the previous sEsquemaContratado.
        if (!rs["EsquemaContratado"].isNull()) c.sEsquemaContratado = rs["EsquemaContratado"].toString();
        p.step(160);
        rs.close();
    });
}

bool NumPlataforma(QString& sResultado) {
    bool result = false;
    Procedure p("GenCode", "NumPlataforma");
    p.run([&] {
        PlatformContext& c = ctx();
        p.step(100);
        // sResultado is cleared first, so any early return leaves it empty.
        sResultado.clear();
        p.step(110);
        db::Recordset rs = c.cnLocalBD->execute("SELECT Plataforma FROM TBL_PARAMETROS");
        if (rs.eof()) return;
        p.step(120);
        c.sPlataforma = QString::number(rs["Plataforma"].toInt());
        if (ILoginView* v = loginView()) v->setProgressVisible(false);
        p.step(130);
        const int version = c.sPlataforma.toInt();
        // The result is true whenever the numbers differ. For example, 2048 gives "Mayor", 2050
        // gives "Menor", and 2049 gives false with sResultado empty.
        if (version < kVersionDeBaseDeDatos) {
            sResultado = "Mayor";
            result = true;
        } else if (version > kVersionDeBaseDeDatos) {
            sResultado = "Menor";
            result = true;
        }
        p.step(140);
        // On a mismatch, users whose sNivel is below 4 see a notice and the program ends. Higher
        // levels get the result back.
        if (result && CInt(c.sNivel) < 4) {
            MsgBox("Veltrano no está disponible en este momento.\r\n\r\n"
                   "Comenta a tu Profesor que es necesario que se actualicen los parámetros de "
                   "funcionamiento del sistema.",
                   64);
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
        if (!ConnLocalBD()) return;
        p.step(110);
        ctx().cnLocalBD->execute("UPDATE TBL_PARAMETROS SET Synchronized = ?, FirstTime = ?",
                                 {sSynchronized, sFirstTime});
    });
}

}  // namespace vx
