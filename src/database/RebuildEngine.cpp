#include <sqlcipher/sqlite3.h>

#include "database/BaseDeLaPlataforma.h"

namespace vx::db {

// The rebuild of a damaged database exports it with the encryption engine; it is
// available when that engine initialises and reports its cipher.
bool rebuildEngineAvailable() {
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return false;
    }
    bool available = false;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, "PRAGMA cipher_version;", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        available = text && *text;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    return available;
}

}  // namespace vx::db
