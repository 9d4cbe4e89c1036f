#pragma once
#include <QString>

#include "database/schema/Schema.h"

namespace vx::schema {

// Creates a new Jet-format database file at path, keyed with password, holding
// schema with its reference rows. The file must not exist; on failure no file is
// left behind. Throws vx::Error.
void createDatabaseFile(const QString& path, const QString& password, const DatabaseSchema& schema);

}  // namespace vx::schema
