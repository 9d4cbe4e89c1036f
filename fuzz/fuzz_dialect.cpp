// Statements are translated on every query; the translator must survive any text, keep
// its own bookkeeping consistent, and refuse what it cannot translate with an error.
#include <cstdlib>

#include "db/Dialect.h"
#include "platform/Error.h"

namespace d = vx::db::dialect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    try {
        const d::Translation lite = d::jetToSqlite(sql);
        if (lite.placeholders < 0) abort();
        if (lite.nowParameter != 0 && lite.nowParameter != lite.placeholders + 1) abort();
    } catch (const vx::Error&) {  // refused: an error, never a crash
    }
    try {
        const d::Translation pg = d::sqlServerToPostgres(sql);
        if (pg.placeholders < 0 || pg.nowParameter != 0) abort();
    } catch (const vx::Error&) {
    }
    return 0;
}
