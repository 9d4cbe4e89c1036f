#pragma once
#include "database/schema/Schema.h"
#include "db/Connection.h"

namespace vx::schema {

// Creates the tables and indexes of schema on an open, empty database and inserts
// its reference rows (one transaction for the layout, one per table of rows).
// Throws vx::Error; a failed step leaves its transaction rolled back.
void populate(db::Connection& connection, const DatabaseSchema& schema);

// Inserts one table's rows with bound values.
void insertRows(db::Connection& connection, const DatabaseSchema& schema, const TableRows& rows);

}  // namespace vx::schema
