// The station database of one installation: its parameters (mode, database folder,
// remembered values), the distributor directory and the Office settings backup.
#include "database/schema/Reference.h"
#include "database/schema/Schema.h"

namespace vx::schema {

namespace {

QList<Column> stationParametersColumns() {
    QList<Column> c = platformParametersColumns();
    c << text("sRutaAlServidorLocal", 255) << text("UsuarioAnterior", 100) << text("ContrasenaAnterior", 255);
    return c;
}

}  // namespace

namespace reference {

TableRows stationParametros() {
    // The installation starts as the platform template does, in Local mode, with no
    // database folder and nothing remembered.
    TableRows r = parametros();
    r.columns << "sRutaAlServidorLocal" << "UsuarioAnterior" << "ContrasenaAnterior";
    r.rows[0] << QStringLiteral("") << QStringLiteral("") << QStringLiteral("");
    return r;
}

}  // namespace reference

const DatabaseSchema& stationSchema() {
    static const DatabaseSchema schema{
        "station",
        {Table{"TBL_PARAMETROS", stationParametersColumns(), {"idconf"}, {}},
         Table{"TBL_Distribuidores",
               {text("TerminacionDeID", 4), text("Version", 4), text("BaseDistribuidor", 50)},
               {},
               {}},
         Table{"TBL_OUTLOOK",
               {required(text("NombreDeValor", 100)), required(text("ValorOriginal", 50)),
                required(text("TipoDeValor", 1)), required(text("Ruta", 255)), required(text("RutaHastaValor", 255))},
               {},
               {}}},
        {reference::stationParametros(),
         // The station serves the launcher's own major version.
         reference::distribuidores(QString::number(VX_VERSION_MAJOR))}};
    return schema;
}

}  // namespace vx::schema
