#pragma once
// The data of an old platform database carried into a new, empty one of the current
// version: the institution's tables in copy order, the institution-wide parameters
// and the active levels.
#include <QString>
#include <QStringList>
#include <functional>

namespace vx::db {
class Connection;
}

namespace vx {

struct CopyHooks {
    // Runs after a table's rows are in the new file, before its transaction commits.
    std::function<void(const QString& tabla)> beforeTableCommit;
};

// True when the whole copy completed. The new file is opened exclusively with the old
// one attached, read only, as "anterior"; each table is one transaction (its rows
// replace the new table's rows only when the old table has rows). Rows the new layout
// refuses are left out, counted in *filasOmitidas and logged; any other failure stops
// the copy, shows its description with the procedure's name, is logged ("GenCode")
// and returns false.
bool CopiaDatosALaNuevaBaseDeDatos(const QString& RutaAnterior, const QString& RutaNueva,
                                   const CopyHooks& hooks = {}, qint64* filasOmitidas = nullptr);

// True when the table can be read on Conexion's old database ("anterior") or new
// database (main); otherwise the failure is logged under the function's own name.
bool ExisteTablaEnLaBaseAnterior(db::Connection& Conexion, const QString& Tabla);
bool ExisteTablaEnLaBaseNueva(db::Connection& Conexion, const QString& Tabla);

// Institution-wide parameters carried over from the old TBL_PARAMETROS row.
const QStringList& ParametrosQueSeConservan();

}  // namespace vx
