/*
 * Loads the institution's platform fields from TBL_PARAMETROS into the shared PlatformContext
 * returned by ctx(). It reads only the first row with a positive idconf, through cnVXDataBase,
 * which must already be open. Each field is assigned in its own numbered step inside
 * Procedure::run.
 */
#include "database/PlatformProfile.h"

#include "core/PlatformContext.h"
#include "core/Procedure.h"

namespace vx {

void LeePerfilDeLaInstitucionYVersionDeLaPlataforma() {
    Procedure p("ProcesosComunes", "LeePerfilDeLaInstitucionYVersionDeLaPlataforma");
    p.run([&] {
        PlatformContext& c = ctx();
        p.step(100);
        db::Recordset rs = c.cnVXDataBase->execute(
            "SELECT PerfilPlataforma, VersionPlataforma, Plataforma, Boolean2, EsquemaContratado "
            "FROM TBL_PARAMETROS WHERE idconf > 0");
        // With no matching row, the context keeps every previous value.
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
        // EsquemaContratado alone is tested for Null first, so a Null there keeps the earlier
        // value and the recordset is still closed.
        if (!rs["EsquemaContratado"].isNull()) c.sEsquemaContratado = rs["EsquemaContratado"].toString();
        p.step(160);
        rs.close();
    });
}

}  // namespace vx
