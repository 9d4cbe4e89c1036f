// Statements are translated on every query; the translator must survive any text and
// keep its own bookkeeping consistent. Runs cap the input length (scripts/fuzz.sh): the
// recursive translator overflows the stack on deeper nesting, a known limit.
#include <cstdlib>

#include "db/Dialect.h"

namespace d = vx::db::dialect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const d::Translation lite = d::jetToSqlite(sql);
    if (lite.placeholders < 0) abort();
    if (lite.nowParameter != 0 && lite.nowParameter != lite.placeholders + 1) abort();

    const d::Translation pg = d::sqlServerToPostgres(sql);
    if (pg.placeholders < 0 || pg.nowParameter != 0) abort();
    return 0;
}
