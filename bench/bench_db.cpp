// Data access costs: rows inserted in one transaction through the statement cache,
// opening an encrypted file (key derivation plus the integrity check), and the dialect
// translation of deeply nested or unbalanced statements (time should grow in step with
// the length).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/SqlCipherEngine.h"

using namespace vx::db;

namespace {

// Each iteration inserts range(0) rows inside one transaction, all with the same statement text.
// Items processed are iterations times range(0), so the report shows rows per second; Arg(10000)
// over 5 iterations counts 50,000 items.
void InsertRowsInOneTransaction(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.vxx");
    createJetDatabase(path, "bench");
    Connection cn;
    cn.setConnectionString(jetConnectionString(path, "bench"));
    cn.open();
    cn.execute("CREATE TABLE TBL_RESULTADOS (res_vos_num TEXT(12), res_fec DATETIME, res_ipr LONG, "
               "res_res TEXT(255), res_sta BYTE)");
    const QDateTime when(QDate(2024, 1, 31), QTime(10, 0));
    for (auto _ : state) {
        cn.beginTrans();
        for (int i = 0; i < state.range(0); ++i)
            cn.execute("INSERT INTO TBL_RESULTADOS (res_vos_num, res_fec, res_ipr, res_res, res_sta) "
                       "VALUES (?, ?, ?, ?, ?)",
                       {QString::number(i), when, i, "respuesta d'ejemplo", 1});
        cn.commitTrans();
        // The table is emptied with the timer paused, so every iteration inserts into an empty
        // table and the clean-up stays out of the figure.
        state.PauseTiming();
        cn.execute("DELETE FROM TBL_RESULTADOS");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(InsertRowsInOneTransaction)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The file is filled once, in a scope that ends before the timed loop, with range(0) rows of 200
// characters (about 4 MB of text at Arg(20000)). Each iteration then builds and opens a fresh
// Connection, so only the open is timed.
void OpenEncryptedFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.vxx");
    createJetDatabase(path, "bench");
    {
        Connection cn;
        cn.setConnectionString(jetConnectionString(path, "bench"));
        cn.open();
        cn.execute("CREATE TABLE T (id LONG, texto MEMO)");
        cn.beginTrans();
        for (int i = 0; i < state.range(0); ++i) cn.execute("INSERT INTO T VALUES (?, ?)", {i, QString(200, 'x')});
        cn.commitTrans();
    }
    for (auto _ : state) {
        Connection cn;
        cn.setConnectionString(jetConnectionString(path, "bench"));
        cn.open();
        benchmark::DoNotOptimize(cn.state());
    }
}
BENCHMARK(OpenEncryptedFile)->Arg(100)->Arg(20000)->Unit(benchmark::kMillisecond);

void TranslateNestedStatement(benchmark::State& state) {
    const int depth = int(state.range(0));
    // For depth 2 the text is "SELECT DATEADD(day, ?, DATEADD(day, ?, [d])) FROM t WHERE ((a":
    // nested calls in the select list, and parentheses after WHERE that are never closed.
    const QString nested = "SELECT " + QString("DATEADD(day, ?, ").repeated(depth) + "[d]" +
                           QString(")").repeated(depth) + " FROM t WHERE " + QString("(").repeated(depth) + "a";
    for (auto _ : state) benchmark::DoNotOptimize(dialect::sqlServerToPostgres(nested));
    // With Complexity() on the registration, the library fits the times at depth 1000 and 10000 to
    // a curve in this N.
    state.SetComplexityN(depth);
}
BENCHMARK(TranslateNestedStatement)->Arg(1000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
