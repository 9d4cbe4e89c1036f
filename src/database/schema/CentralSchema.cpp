// A distributor database on the platform's database server: the directory of the
// distributor's institutions, the distributors' print settings, the version on
// offer and the access log of Cloud logins.
#include "database/schema/Reference.h"
#include "database/schema/Schema.h"

namespace vx::schema {

namespace reference {

TableRows centralParametros() {
    // A new server offers the launcher's own version: no update until one is published.
    return {"TBL_PARAMETROS",
            {"idconf", "Entero3", "VersionActual", "CompilacionActual"},
            {{1, 0, VX_VERSION_MAJOR, 0}}};
}

}  // namespace reference

const DatabaseSchema& centralSchema() {
    static const DatabaseSchema schema{
        "central",
        {Table{"TBL_INSTITUCION",
               {text("ins_ide", 6), text("ins_res", 6), text("ins_nom", 255), yesNo("Cloud"),
                text("CadenaDeConexionCloud", 255), text("Distribucion", 50), yesNo("auleon_EsIDAuleon"),
                yesNo("ObligarActualizarParametros"), longCol("ins_DiasDeVigenciaDeAlumnos")},
               {"ins_ide"},
               {}},
         Table{"TBL_DistribuidoresInfo",
               {text("IdDistribuidor", 6), text("UrlLogo", 255), yesNo("ImprimirLogoEnConstancias")},
               {"IdDistribuidor"},
               {}},
         Table{"TBL_PARAMETROS",
               {counter("idconf"), longCol("Entero3"), longCol("VersionActual"), longCol("CompilacionActual")},
               {"idconf"},
               {}},
         // The Cloud login's insert names no date: the row is stamped when it is written.
         Table{"TBL_BitacoraDeAccesos",
               {text("ins_ide", 10), text("usu_ide", 6), text("Version", 1), defaultNow(dateTime("FechaYHora")),
                text("Compilacion", 255), text("Resolucion", 20), text("MAC", 50), text("NombreDeLaPC", 255),
                text("NombreDeLaSesion", 255)},
               {},
               {}}},
        {reference::centralParametros()}};
    return schema;
}

}  // namespace vx::schema
