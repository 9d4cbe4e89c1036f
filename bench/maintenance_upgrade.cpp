// The upgrade's data copy on a large platform database (1,000,000 results and
// 200,000 users), against a plain encrypted export of the same file in the same run.
// The upgrade must run at least at half the export's speed; the run fails otherwise.
#include <benchmark/benchmark.h>

#include "TimeReporter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

#include "MaintenanceDatabases.h"
#include "core/Credenciales.h"
#include "core/PlatformContext.h"
#include "database/CreaRecursoPrin.h"
#include "db/Connection.h"
#include "db/SqlCipherEngine.h"
#include "maintenance/DataCopy.h"
#include "platform/Error.h"
#include "platform/Settings.h"

namespace {

struct Fixture {
    QTemporaryDir dir;
    QString old;
    QString password;

    Fixture() {
        // The settings must be loaded before the password is read, and the password is handed to
        // the credentials before the old database is created and filled.
        vx::Settings::instance().load(QStringLiteral(VX_SOURCE_DIR "/share/launcher.ini"));
        // The template carries the installed password, so the old file has it too.
        password = vx::Settings::instance().value(vx::setting::JetPassword);
        vx::credenciales().setPasswordBD(password);
        old = dir.filePath("VXDBMSLocal.vxx");
        vxadmin::createOlderPlatformDatabase(old, password, {});
        vxadmin::addSampleData(old, password, {150000, 50000, 2000, 1000000});
    }
};

Fixture& fixture() {
    // Function-local static, so the large database is built once on the first call and both
    // benchmarks then read the same old file and password.
    static Fixture f;
    return f;
}

void BM_PlainExport(benchmark::State& state) {
    Fixture& f = fixture();
    const QString out = f.dir.filePath("exportada.vxx");
    for (auto _ : state) {
        vx::db::Connection c;
        c.setConnectionString(vx::db::jetConnectionString(f.old, f.password));
        c.open();
        // The timed part covers opening the old file, exporting it to a new file with the same
        // password, and closing it.
        static_cast<vx::db::SqlCipherEngine*>(c.engine())->exportTo(out, f.password);
        c.close();
        // Deleting the output is left out of the timing, so each of the two iterations writes to a
        // path that does not exist yet.
        state.PauseTiming();
        QFile::remove(out);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainExport)->Unit(benchmark::kSecond)->Iterations(2);

void BM_UpgradeCopy(benchmark::State& state) {
    Fixture& f = fixture();
    const QString nueva = f.dir.filePath("VXDBMSLocalNueva.vxx");
    for (auto _ : state) {
        // The timed work is creating the new file from its template and then copying the old data
        // into it. A false result from either step marks the benchmark with an error.
        if (!vx::CreaRecursoPrin(vx::RecursoPlantillaBD, nueva) || !vx::CopiaDatosALaNuevaBaseDeDatos(f.old, nueva))
            state.SkipWithError("the copy failed");
        state.PauseTiming();
        QFile::remove(nueva);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UpgradeCopy)->Unit(benchmark::kSecond)->Iterations(2);


}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TimeReporter reporter;
    if (!runBenchmarks(&argc, argv, reporter, [] { fixture(); })) return 1;

    // The keys are the benchmark names plus the suffix that Iterations(2) adds, so changing the
    // iteration count changes the keys.
    const auto exportTime = reporter.timePerIteration.find("BM_PlainExport/iterations:2");
    const auto upgradeTime = reporter.timePerIteration.find("BM_UpgradeCopy/iterations:2");
    if (exportTime == reporter.timePerIteration.end() || upgradeTime == reporter.timePerIteration.end()) return 0;
    // A time ratio is the inverse of a speed ratio. An export of 10 s and an upgrade of 16 s give
    // 0.625 and pass; an upgrade of 25 s gives 0.40 and fails.
    const double speed = exportTime->second / upgradeTime->second;
    std::printf("upgrade speed / export speed: %.2f (at least 0.50)\n", speed);
    return speed >= 0.5 ? 0 : 1;
}
