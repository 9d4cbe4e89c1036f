// The database work of one Local login, from "Entrar" to the start of the panel, on
// platform databases of 2,000 and 200,000 users (fake window, shell, dialogs and a
// clock whose waits return at once). Goal: under 50 ms at 200,000 users and less than
// 2x the time at 2,000. The integrity check of the open is measured on its own too.
#include <benchmark/benchmark.h>

#include "TimeReporter.h"

#include <QCoreApplication>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>

#include "FakeLoginView.h"
#include "FakeServices.h"
#include "PlatformDbFixture.h"
#include "db/Connection.h"
#include "db/SqlCipherEngine.h"
#include "login/Enlaces.h"
#include "database/ConnLocalBD.h"
#include "login/LoginFlow.h"
#include "platform/ProgramEnd.h"
#include "startup/PlatformContext.h"

namespace {

using namespace vx;
using namespace vx::test;

constexpr int kSmall = 2000;
constexpr int kLarge = 200000;
constexpr double kLimitMs = 50.0;
constexpr double kGrowthLimit = 2.0;
// A second institution in the same file holds half of the users, so the IDs keep
// their 5-digit form.
const QString kOtherInstitution = QStringLiteral("OTRA01");

QString userId(int i) { return QStringLiteral("E%1").arg(i, 5, 10, QLatin1Char('0')); }
QString userName(int i) { return QStringLiteral("alumno.%1").arg(i); }
QString userPassword(int i) { return QStringLiteral("Clave%1x").arg(i * 7919 % 1000003); }

// A Local installation whose platform database holds `users` enabled students.
class Installation {
public:
    explicit Installation(int users) : users_(users) {
        for (const char* panel : {"ORVXPanelAlumno.exe", "ORVXPanelMaestro.exe", "ORVXPanelMembresia.exe"})
            db_.app().writeFile(panel, "#!/bin/sh\n");
        db_.closeConnections();
        db::Connection c;
        c.setConnectionString(db::jetConnectionString(db_.platformPath(), db_.password()));
        c.open();
        c.beginTrans();
        c.execute("INSERT INTO TBL_INSTITUCION (ins_res, ins_ide, ins_nom) VALUES (?, ?, ?)",
                  {"R00001", kOtherInstitution, "Otra"});
        const QString sql = QStringLiteral(
            "INSERT INTO TBL_ALUMNOS (usu_ins_ide, usu_ide, usu_per_ide, usu_ape, usu_nom, usu_cor, usu_usu, "
            "usu_con, usu_fec_alta, usu_seg, usu_hab, usu_sta_reg, usu_aut, usu_FechaVigencia, cRojo, cVerde, "
            "cAzul, Sesion, MAC) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        const QDateTime registered(QDate(2024, 1, 10), QTime(0, 0));
        const QDateTime validUntil(QDate(2099, 12, 31), QTime(0, 0));
        for (int i = 0; i < users; ++i) {
            const QString institution = i < users / 2 ? db_.options().institution : kOtherInstitution;
            c.execute(sql, {institution, userId(i % (users / 2)), "03", "Apellido", "Nombre",
                            userName(i) + "@escuela.example", userName(i), userPassword(i), registered, 0, 1, 0,
                            true, validUntil, 1, 0, 0, false, QString()});
        }
        c.commitTrans();
        c.close();
    }

    // One login of a random user of the fixture's institution; false when the panel
    // was not started.
    bool login(std::mt19937& rng) {
        const int i = int(rng() % unsigned(users_ / 2));
        view_.user = userName(i);
        view_.pass = userPassword(i);
        const qsizetype started = fakes_.shell->calls.size();
        try {
            cmdAceptar_Click();
        } catch (const ProgramEnd&) {
        }
        return fakes_.shell->calls.size() == started + 1;
    }

    // ctx() as the start-up leaves it; not part of the login.
    void prepare() {
        db_.prepareLocalContext();
        reiniciaEnlacesDelLogin();
        // The removable-media check belongs to another part of the login; it passes here.
        enlacesDelLogin().validaFechaDeUltimaSincronizacion = [] { return true; };
        // The start-up opens the platform database before "Entrar" can be clicked.
        ConnLocalBD();
    }

    QString platformPath() const { return db_.platformPath(); }
    QString password() const { return db_.password(); }

private:
    int users_;
    TestSettings settings_;
    ScopedFakeServices fakes_;
    PlatformDbFixture db_;
    FakeLoginView view_;
};

// One installation at a time: the fakes and the context are process-wide.
std::unique_ptr<Installation> current;
int currentUsers = 0;

Installation& installation(int users) {
    if (!current || currentUsers != users) {
        current.reset();
        current = std::make_unique<Installation>(users);
        currentUsers = users;
    }
    return *current;
}

void BM_LocalLogin(benchmark::State& state) {
    Installation& inst = installation(int(state.range(0)));
    std::mt19937 rng(7);
    for (auto _ : state) {
        state.PauseTiming();
        inst.prepare();
        state.ResumeTiming();
        if (!inst.login(rng)) {
            state.SkipWithError("the login did not start the panel");
            break;
        }
    }
}
BENCHMARK(BM_LocalLogin)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

// PRAGMA quick_check, which every open of the platform database runs.
void BM_QuickCheck(benchmark::State& state) {
    Installation& inst = installation(int(state.range(0)));
    db::Connection c;
    c.setConnectionString(db::jetConnectionString(inst.platformPath(), inst.password()));
    c.open();
    auto* engine = static_cast<db::SqlCipherEngine*>(c.engine());
    for (auto _ : state) engine->checkIntegrity();
}
// Only at the large size, on the installation the login benchmark left.
BENCHMARK(BM_QuickCheck)->Arg(kLarge)->Unit(benchmark::kMillisecond);


std::string name(const char* benchmark, int users) { return std::string(benchmark) + "/" + std::to_string(users); }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TimeReporter reporter;
    try {
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "setup failed: %s\n", e.what());
        current.reset();
        return 1;
    }
    benchmark::Shutdown();
    current.reset();  // while the application object lives

    const auto& t = reporter.timePerIteration;
    const auto small = t.find(name("BM_LocalLogin", kSmall));
    const auto large = t.find(name("BM_LocalLogin", kLarge));
    if (small == t.end() || large == t.end()) {
        std::printf("local login: not measured (filtered or failed)\n");
        return 1;
    }
    const double growth = large->second / small->second;
    std::printf("local login at %d users: %.2f ms (limit %.0f ms)\n", kLarge, large->second, kLimitMs);
    std::printf("local login %d -> %d users: x%.2f (limit x%.2f)\n", kSmall, kLarge, growth, kGrowthLimit);
    const auto check = t.find(name("BM_QuickCheck", kLarge));
    if (check != t.end())
        std::printf("integrity check on open at %d users: %.2f ms (%.0f%% of the login)\n", kLarge, check->second,
                    100.0 * check->second / large->second);
    return large->second < kLimitMs && growth < kGrowthLimit ? 0 : 1;
}
