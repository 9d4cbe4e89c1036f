#pragma once
// The order in which the upgrade carries the tables of the old platform database
// over: the place each table's "Description" gives it, or the built-in order when
// the file carries none.
#include <QString>
#include <QStringList>

namespace vx::db {
class Connection;
}

namespace vx {

// The nineteen tables of the built-in order, parents first.
QStringList OrdenDeCopiaIntegrado();

// True when the table has a readable "Description" (then in *Valor); otherwise the
// failure is logged ("GenCode" / "ExistePropiedadDescription") and false returned.
bool ExistePropiedadDescription(db::Connection& Conexion, const QString& Tabla, QString* Valor = nullptr);

// Table names indexed from 0 as the numeric descriptions of the database on
// Conexion place them (empty text where no table is placed); the built-in order when
// no table is placed above 1. Tables whose name begins with "MSys" are left out.
QStringList OrdenDeCopia(db::Connection& Conexion);

}  // namespace vx
