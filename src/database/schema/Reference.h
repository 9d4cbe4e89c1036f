#pragma once
// Reference rows that new databases start with, and shared pieces of the layouts.
#include <QDateTime>
#include <QList>
#include <QString>

#include "database/schema/Schema.h"

namespace vx::schema {

// TBL_PARAMETROS of the platform database; the station's copy extends it.
QList<Column> platformParametersColumns();

namespace reference {

// The platform's empty date (day 0: 30 December 1899, midnight).
QDateTime zeroDate();

// Platform database.
TableRows parametros();
TableRows niveles();
TableRows perfil();
TableRows status();
TableRows tipoExamen();
TableRows categoria();
TableRows suites();
TableRows paises();
TableRows estados();      // ReferenceEstados.cpp
TableRows aplicacion();   // ReferenceAplicacion.cpp
TableRows institucion();
TableRows getDate();

// One row per distribution channel: ID ending, launcher version served, name of the
// channel's database on the platform's database server.
TableRows distribuidores(const QString& version);

// Station database.
TableRows stationParametros();

// Distributor database.
TableRows centralParametros();

}  // namespace reference
}  // namespace vx::schema
