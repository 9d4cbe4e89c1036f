/*
 * Creates a new keyed Jet file, then opens it on a fresh connection and fills it with populate.
 * Any exception after the file exists deletes it and is rethrown.
 */
#include "database/schema/DatabaseFile.h"

#include <QFile>

#include "database/schema/Populate.h"
#include "db/Connection.h"
#include "db/SqlCipherEngine.h"

namespace vx::schema {

void createDatabaseFile(const QString& path, const QString& password, const DatabaseSchema& schema) {
    // This call sits outside the try, so if it throws, nothing is removed.
    db::createJetDatabase(path, password);
    try {
        db::Connection c;
        c.setConnectionString(db::jetConnectionString(path, password));
        c.open();
        populate(c, schema);
        c.close();
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

}  // namespace vx::schema
